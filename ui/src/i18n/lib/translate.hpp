#pragma once
// The console's frame texts by dotted key, in four languages. English is
// built in; the other tables are separate assets fetched the first time
// their locale is chosen. A missing text falls back to English, then to
// the key itself, so a gap is visible rather than blank.
#include "runtime/json.hpp"
#include "runtime/platform.hpp"
#include "runtime/task.hpp"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quorvane {

inline constexpr std::array<std::string_view, 4> SUPPORTED_LOCALES = { "en", "zh-CN", "zh-TW", "pt-BR" };
inline constexpr const char* LOCALE_STORAGE_KEY = "quorvane.i18n.locale";
// Injected by the page: a JSON object from locale to the URL of its table.
inline constexpr const char* LOCALE_URLS_GLOBAL = "__QUORVANE_LOCALE_URLS__";

bool isSupportedLocale(std::string_view value);

using TranslationParams = std::map<std::string, std::string>;

class I18nManager {
public:
    // Picks the initial locale: the stored one, else the web view's language.
    explicit I18nManager(ui::Platform platform);
    ~I18nManager() { *alive_ = false; }
    I18nManager(const I18nManager&) = delete;
    I18nManager& operator=(const I18nManager&) = delete;

    const std::string& getLocale() const { return locale_; }
    // Loads the table when needed, then makes the locale current, stores it
    // and tells the subscribers. An unknown locale or a failed load changes
    // nothing (the failure is logged).
    ui::Task<void> setLocale(std::string locale);
    std::string t(std::string_view key, const TranslationParams& params = {}) const;

    using Subscriber = std::function<void(const std::string& locale)>;
    // Returns the operation that unsubscribes.
    std::function<void()> subscribe(Subscriber subscriber);

private:
    ui::Task<bool> loadTable(const std::string& locale);
    std::string tableUrl(const std::string& locale);

    ui::Platform platform_;
    std::string locale_ = "en";
    std::map<std::string, ui::Json> tables_;
    std::shared_ptr<std::map<int, Subscriber>> subscribers_ = std::make_shared<std::map<int, Subscriber>>();
    int nextSubscriber_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The page's one manager. `initI18n` creates (or, in tests, replaces) it.
I18nManager& initI18n(ui::Platform platform);
I18nManager& i18n();
// Text of `key` in the current locale, with "{name}" placeholders filled.
std::string t(std::string_view key, const TranslationParams& params = {});

// The locale a language tag selects: zh-TW/zh-HK → "zh-TW", other zh* →
// "zh-CN", pt* → "pt-BR", anything else "en" (case-sensitive).
std::string localeFromLanguageTag(const std::string& tag);

// The built-in English table.
const ui::Json& englishTable();

} // namespace quorvane
