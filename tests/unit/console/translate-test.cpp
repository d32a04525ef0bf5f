/*
 * Tests the translation layer. It covers the English table, the three locale files on disk, and
 * the mapping from browser language tags to supported locales. It also covers the manager returned
 * by initI18n, which fetches tables over the fake network, stores the chosen locale and notifies
 * subscribers. A switch that needs a fetch completes only when the fake clock runs due tasks, so
 * those tests call runDue before checking the outcome.
 */
#include "i18n/lib/translate.hpp"

#include "runtime/fake/fake-platform.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

using namespace quorvane;
using ui::Json;

namespace {

// Reads a locale file from the source folder and parses it. The parse throws if the file is absent
// or is not JSON.
Json readLocaleFile(const std::string& locale)
{
    std::ifstream file(std::string(LOCALES_DIR) + "/" + locale + ".json");
    return Json::parse(file);
}

// Flattens nested objects into dotted paths and records only leaves, so a section is never a key.
void collectKeys(const Json& table, const std::string& prefix, std::set<std::string>& keys)
{
    for (auto& [name, value] : table.items()) {
        if (value.is_object())
            collectKeys(value, prefix + name + ".", keys);
        else
            keys.insert(prefix + name);
    }
}

// Serves the three non-English tables from the source folder.
void serveLocales(ui::FakePlatform& fake)
{
    for (auto locale : { "zh-CN", "zh-TW", "pt-BR" }) {
        std::ifstream file(std::string(LOCALES_DIR) + "/" + locale + ".json");
        std::string body((std::istreambuf_iterator<char>(file)), {});
        // Each body is served with status 200 under the relative path the manager fetches by
        // default.
        fake.network.routes[std::string("./locales/") + locale + ".json"] = { 200, {}, body, "" };
    }
}

} // namespace

TEST(Translate, AllTablesHaveTheSameKeys)
{
    std::set<std::string> english;
    collectKeys(englishTable(), "", english);
    EXPECT_EQ(english.size(), 88u);
    for (auto locale : { "zh-CN", "zh-TW", "pt-BR" }) {
        SCOPED_TRACE(locale);
        std::string exportName = locale;
        // Each file wraps its table in a single top-level object named with an underscore, such as
        // zh_CN for zh-CN.
        exportName[2] = '_';
        std::set<std::string> keys;
        collectKeys(readLocaleFile(locale).at(exportName), "", keys);
        EXPECT_EQ(keys, english);
    }
}

TEST(Translate, InitialLocaleFromLanguageTag)
{
    static const struct {
        const char* tag;
        const char* locale;
    } cases[] = {
        { "zh-HK", "zh-TW" }, { "zh-TW", "zh-TW" }, { "zh-Hant-TW", "zh-CN" }, { "zh", "zh-CN" },
        { "pt-PT", "pt-BR" }, { "PT-br", "en" }, { "de-DE", "en" }, { "", "en" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // The HK and TW regions map to zh-TW, and other Chinese tags, including zh-Hant-TW, map to
        // zh-CN. pt-PT maps to pt-BR, but matching is case-sensitive, so PT-br falls back to
        // English.
        EXPECT_EQ(localeFromLanguageTag(c.tag), c.locale);
    }
}

TEST(Translate, StoredLocaleWinsUnlessUnsupported)
{
    ui::FakePlatform fake;
    serveLocales(fake);
    fake.environment.languageTags = { "pt-PT" };
    fake.storage.items[LOCALE_STORAGE_KEY] = "de";
    auto& manager = initI18n(fake.platform());
    fake.clock.runDue();
    EXPECT_EQ(manager.getLocale(), "pt-BR");
    // The stored 'de' is unsupported, so the language tags decide, and the chosen locale is
    // written back to storage.
    EXPECT_EQ(fake.storage.items[LOCALE_STORAGE_KEY], "pt-BR");

    ui::FakePlatform english;
    auto& plain = initI18n(english.platform());
    EXPECT_EQ(plain.getLocale(), "en");
    EXPECT_EQ(english.storage.items.count(LOCALE_STORAGE_KEY), 0u); // English stores nothing at start
}

TEST(Translate, LookupFallsBackToEnglishThenTheKey)
{
    ui::FakePlatform fake;
    initI18n(fake.platform());
    EXPECT_EQ(t("tabs.overview"), "Overview");
    EXPECT_EQ(t("tabs"), "tabs"); // a section is not a text
    EXPECT_EQ(t("tabs.overview.more"), "tabs.overview.more");
    EXPECT_EQ(t("missing.key"), "missing.key");
    EXPECT_EQ(t("overview.stats.cronNext", { { "time", "Tue (in 2h)" } }), "Next wake Tue (in 2h)");
    EXPECT_EQ(t("overview.stats.cronNext", { { "time", "" } }), "Next wake {time}");
    // A placeholder is filled only by a non-empty value under its own name; otherwise it stays in
    // the text.
    EXPECT_EQ(t("overview.stats.cronNext", { { "other", "x" } }), "Next wake {time}");
}

TEST(Translate, SwitchingLoadsATableOnceAndNotifies)
{
    ui::FakePlatform fake;
    serveLocales(fake);
    auto& manager = initI18n(fake.platform());
    std::vector<std::string> seen;
    auto unsubscribe = manager.subscribe([&](const std::string& locale) { seen.push_back(locale); });

    (void)manager.setLocale("zh-CN");
    fake.clock.runDue();
    EXPECT_EQ(manager.getLocale(), "zh-CN");
    EXPECT_EQ(t("tabs.overview"), "概览");
    EXPECT_EQ(t("common.na"), "不适用");
    (void)manager.setLocale("en");
    // Switching back to English needs no fetch, so storage is updated without running the clock.
    EXPECT_EQ(fake.storage.items[LOCALE_STORAGE_KEY], "en");
    (void)manager.setLocale("zh-CN");
    fake.clock.runDue();
    EXPECT_EQ(fake.network.fetchLog.size(), 1u);
    // The second switch to zh-CN reuses the table already loaded. That gives one fetch in total
    // but one notification per switch.
    EXPECT_EQ(seen, (std::vector<std::string> { "zh-CN", "en", "zh-CN" }));

    unsubscribe();
    (void)manager.setLocale("en");
    EXPECT_EQ(seen.size(), 3u);
    (void)manager.setLocale("de");
    // An unsupported locale is ignored and the current one is kept.
    EXPECT_EQ(manager.getLocale(), "en");
}

TEST(Translate, AFailedLoadKeepsTheLocale)
{
    ui::FakePlatform fake;
    fake.network.routes["./locales/zh-TW.json"] = { 404, {}, "", "" };
    fake.network.routes["./locales/pt-BR.json"] = { 200, {}, "{\"en\":{}}", "" };
    auto& manager = initI18n(fake.platform());
    (void)manager.setLocale("zh-TW");
    (void)manager.setLocale("pt-BR");
    fake.clock.runDue();
    EXPECT_EQ(manager.getLocale(), "en");
    EXPECT_TRUE(fake.console.contains("Failed to load locale: zh-TW"));
    EXPECT_TRUE(fake.console.contains("Failed to load locale: pt-BR"));
    // A 404 and a body missing the pt_BR object both count as failed loads. Each is logged,
    // English stays, and nothing is stored.
    EXPECT_EQ(fake.storage.items.count(LOCALE_STORAGE_KEY), 0u);
}

TEST(Translate, InjectedUrlsLocateTheTables)
{
    ui::FakePlatform fake;
    fake.location.globals[LOCALE_URLS_GLOBAL] = R"({"pt-BR":"/assets/pt-BR-abc.json"})";
    fake.network.routes["/assets/pt-BR-abc.json"] = { 200, {}, R"({"pt_BR":{"tabs":{"overview":"Visão Geral"}}})", "" };
    auto& manager = initI18n(fake.platform());
    (void)manager.setLocale("pt-BR");
    fake.clock.runDue();
    // The injected global maps a locale to a table URL that replaces the default path.
    EXPECT_EQ(t("tabs.overview"), "Visão Geral");
    EXPECT_EQ(t("tabs.logs"), "Logs"); // English fills the gaps
}
