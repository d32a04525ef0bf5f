/*
 * Translates UI strings by dotted key for the current locale. One I18nManager is created by
 * initI18n and reached through i18n() and t(). It keeps the English table built in and picks a
 * starting locale from storage or the environment's language. Other locale tables are fetched on
 * demand. setLocale switches only once a table is present, then saves the choice and notifies
 * subscribers. t falls back to English and then to the key itself. Coroutines copy alive_ and stop
 * after an await when it reads false.
 */
#include "translate.hpp"

#include "runtime/async.hpp"

#include <algorithm>
#include <cctype>

namespace quorvane {

namespace {

// i18n() and t() dereference this, so initI18n must have run first.
std::unique_ptr<I18nManager> manager;

// Walks the dotted key through nested sections; null when a step misses.
const ui::Json* lookup(const ui::Json& table, std::string_view key)
{
    // Example: "nav.home" looks up member "nav", then "home" inside it; an empty segment, as in
    // "a..b", is looked up as an empty name.
    const ui::Json* node = &table;
    size_t start = 0;
    while (true) {
        size_t dot = key.find('.', start);
        auto segment = key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        node = ui::member(*node, segment);
        if (!node)
            return nullptr;
        if (dot == std::string_view::npos)
            return node;
        start = dot + 1;
    }
}

bool isPlaceholderCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Replaces "{name}" by a non-empty parameter; anything else stays as it is.
std::string fillPlaceholders(const std::string& text, const TranslationParams& params)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find('{', at);
        if (open == std::string::npos)
            break;
        size_t close = open + 1;
        while (close < text.size() && isPlaceholderCharacter(text[close]))
            ++close;
        out += text.substr(at, open - at);
        // A placeholder needs at least one name character and a closing brace right after the
        // name, so "{}" and "{a b}" are copied as they are.
        if (close < text.size() && text[close] == '}' && close > open + 1) {
            auto found = params.find(text.substr(open + 1, close - open - 1));
            // An unknown or empty parameter leaves the placeholder literal: with name set to
            // "Ana", "Hi {name}, {x}" gives "Hi Ana, {x}".
            if (found != params.end() && !found->second.empty()) {
                out += found->second;
                at = close + 1;
                continue;
            }
        }
        // Only the brace is copied and scanning resumes right after it, so a nested brace is still
        // tried: "{{name}" gives "{Ana".
        out += '{';
        at = open + 1;
    }
    return out + text.substr(std::min(at, text.size()));
}

// Tables are keyed with hyphens turned into underscores, for example "zh-CN" becomes "zh_CN".
std::string exportName(std::string locale)
{
    std::replace(locale.begin(), locale.end(), '-', '_');
    return locale;
}

} // namespace

bool isSupportedLocale(std::string_view value)
{
    return std::find(SUPPORTED_LOCALES.begin(), SUPPORTED_LOCALES.end(), value) != SUPPORTED_LOCALES.end();
}

std::string localeFromLanguageTag(const std::string& tag)
{
    // rfind at position 0 tests for a prefix. Examples: "zh-HK" gives "zh-TW", "zh" and "zh-SG"
    // give "zh-CN", "pt-PT" gives "pt-BR", and any other tag, such as "de-DE", gives "en".
    if (tag.rfind("zh", 0) == 0)
        return tag == "zh-TW" || tag == "zh-HK" ? "zh-TW" : "zh-CN";
    if (tag.rfind("pt", 0) == 0)
        return "pt-BR";
    return "en";
}

I18nManager::I18nManager(ui::Platform platform) : platform_(platform)
{
    // English is always loaded; t relies on tables_.at("en") existing.
    tables_["en"] = englishTable();
    auto stored = platform_.storage.getItem(LOCALE_STORAGE_KEY);
    // A stored locale is used only if it is supported; otherwise the environment's language
    // decides.
    std::string initial = stored && isSupportedLocale(*stored) ? *stored
                                                               : localeFromLanguageTag(platform_.environment.language());
    if (initial != "en")
        (void)setLocale(initial);
}

ui::Task<void> I18nManager::setLocale(std::string locale)
{
    bool loaded = tables_.count(locale) > 0;
    // Nothing happens when the locale is already current and loaded.
    if (locale == locale_ && loaded)
        co_return;
    if (!loaded) {
        // An unsupported locale is ignored with no change.
        if (!isSupportedLocale(locale) || locale == "en")
            co_return;
        auto alive = alive_;
        bool ok = co_await loadTable(locale);
        // Stops without switching if the manager went away during the load or the load failed, so
        // the previous locale stays.
        if (!*alive || !ok)
            co_return;
    }
    locale_ = locale;
    platform_.storage.setItem(LOCALE_STORAGE_KEY, locale);
    // Iterates a copy, so a subscriber that unsubscribes or subscribes while being notified does
    // not disturb the loop.
    auto subscribers = *subscribers_;
    for (auto& [id, subscriber] : subscribers)
        subscriber(locale);
}

std::string I18nManager::tableUrl(const std::string& locale)
{
    // An injected JSON map from locale to URL takes precedence. When it is missing, unparsable or
    // has no entry for the locale, the relative default path is used.
    if (auto injected = platform_.location.globalString(LOCALE_URLS_GLOBAL)) {
        if (auto urls = ui::parseJson(*injected)) {
            if (auto url = ui::getString(*urls, locale))
                return *url;
        }
    }
    return "./locales/" + locale + ".json";
}

ui::Task<bool> I18nManager::loadTable(const std::string& locale)
{
    auto alive = alive_;
    ui::Network::Request request;
    request.url = tableUrl(locale);
    // Named before awaiting: g++ 12 mishandles temporaries inside co_await.
    auto response = co_await ui::fetchAsync(platform_.network, std::move(request));
    // Checked before touching any member, since the manager may have been destroyed during the
    // fetch.
    if (!*alive)
        co_return false;
    std::optional<ui::Json> parsed = response.ok() ? ui::parseJson(response.body) : std::nullopt;
    // The file must hold its table under the export name, for example {"zh_TW": {...}} for
    // "zh-TW".
    const ui::Json* table = parsed ? ui::getObject(*parsed, exportName(locale)) : nullptr;
    if (!table) {
        // The logged reason is the network error text if there is one, else the HTTP status, else
        // "malformed table".
        auto reason = !response.error.empty() ? response.error
            : !response.ok()                  ? "HTTP " + std::to_string(response.status)
                                              : std::string("malformed table");
        ui::logError(platform_.console, { "Failed to load locale: " + locale, reason });
        co_return false;
    }
    tables_[locale] = *table;
    co_return true;
}

std::string I18nManager::t(std::string_view key, const TranslationParams& params) const
{
    auto current = tables_.find(locale_);
    // A locale without a loaded table reads from English.
    const ui::Json& table = current != tables_.end() ? current->second : tables_.at("en");
    const ui::Json* value = lookup(table, key);
    if (!value && locale_ != "en")
        value = lookup(tables_.at("en"), key);
    // A key that lands on a section rather than a string also returns the key: t("nav") gives
    // "nav" when nav holds nested entries.
    if (!value || !value->is_string())
        return std::string(key);
    auto text = value->get<std::string>();
    return params.empty() ? text : fillPlaceholders(text, params);
}

std::function<void()> I18nManager::subscribe(Subscriber subscriber)
{
    // Ids only increase, so each unsubscribe function removes just its own entry.
    int id = nextSubscriber_++;
    (*subscribers_)[id] = std::move(subscriber);
    // Held weakly, so calling the unsubscribe function after the manager is gone does nothing.
    std::weak_ptr<std::map<int, Subscriber>> subscribers = subscribers_;
    return [subscribers, id] {
        if (auto list = subscribers.lock())
            list->erase(id);
    };
}

I18nManager& initI18n(ui::Platform platform)
{
    // A second call destroys the earlier manager, and references returned before then no longer
    // refer to a live object.
    manager = std::make_unique<I18nManager>(platform);
    return *manager;
}

I18nManager& i18n() { return *manager; }

std::string t(std::string_view key, const TranslationParams& params) { return i18n().t(key, params); }

} // namespace quorvane
