/*
 * Turns the stored settings record into a UiSettings and back. loadSettings starts from defaults
 * built from the page address. Only when storage holds a JSON object does readFields overwrite
 * each field that passes its own check. saveSettings rebuilds the whole record from UiSettings,
 * but it copies the token from the record already stored, so a settings save keeps whatever the
 * separate token writer left there.
 */
#include "storage.hpp"

#include "i18n/lib/translate.hpp"
#include "navigation.hpp"

#include <cctype>

namespace quorvane {

namespace {

// Strips leading and trailing whitespace as std::isspace judges it. The unsigned char cast keeps
// bytes above 127 from reaching isspace as negative values. Example: "  main\n" gives "main", and
// an all-space string gives "".
std::string trimmed(const std::string& text)
{
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    size_t last = text.size();
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

// A missing key, a value that is not a string and a whitespace-only string all give nullopt, so
// the caller keeps its default instead of storing a blank.
std::optional<std::string> nonBlankTrimmed(const ui::Json& record, std::string_view key)
{
    auto value = ui::getString(record, key);
    if (!value)
        return std::nullopt;
    auto text = trimmed(*value);
    if (text.empty())
        return std::nullopt;
    return text;
}

// Each setting that fails its check keeps the value already in settings, which is the default when
// called from loadSettings.
void readFields(const ui::Json& stored, UiSettings& settings)
{
    if (auto url = nonBlankTrimmed(stored, "gatewayUrl"))
        settings.gatewayUrl = *url;
    // The token is taken as stored, with no trimming and even when it is empty.
    if (auto token = ui::getString(stored, "token"))
        settings.token = *token;
    auto sessionKey = nonBlankTrimmed(stored, "sessionKey");
    if (sessionKey)
        settings.sessionKey = *sessionKey;
    // Falls back to the stored sessionKey, then to "main". Example: a record with sessionKey "ops"
    // and no lastActiveSessionKey gives "ops" for both fields.
    settings.lastActiveSessionKey = nonBlankTrimmed(stored, "lastActiveSessionKey").value_or(sessionKey.value_or("main"));
    auto theme = ui::getString(stored, "theme");
    if (theme && (*theme == "system" || *theme == "light" || *theme == "dark"))
        settings.theme = *theme;
    settings.chatFocusMode = ui::getBool(stored, "chatFocusMode").value_or(settings.chatFocusMode);
    settings.chatShowThinking = ui::getBool(stored, "chatShowThinking").value_or(settings.chatShowThinking);
    auto ratio = ui::getNumber(stored, "splitRatio");
    // Only ratios from 0.4 to 0.7 inclusive are accepted, so a stored 0.3 leaves the default 0.6.
    if (ratio && *ratio >= 0.4 && *ratio <= 0.7)
        settings.splitRatio = *ratio;
    settings.navCollapsed = ui::getBool(stored, "navCollapsed").value_or(settings.navCollapsed);
    // Merges entry by entry into the existing map, and entries whose value is not a boolean are
    // skipped.
    if (auto groups = ui::getObject(stored, "navGroupsCollapsed")) {
        for (auto& [label, collapsed] : groups->items()) {
            if (collapsed.is_boolean())
                settings.navGroupsCollapsed[label] = collapsed.get<bool>();
        }
    }
    auto locale = ui::getString(stored, "locale");
    if (locale && isSupportedLocale(*locale))
        settings.locale = *locale;
}

} // namespace

std::string defaultGatewayUrl(const std::string& pageHref)
{
    auto url = PageUrl::parse(pageHref);
    return (url.scheme() == "https" ? "wss://" : "ws://") + url.host();
}

UiSettings defaultSettings(const std::string& pageHref)
{
    UiSettings settings;
    settings.gatewayUrl = defaultGatewayUrl(pageHref);
    return settings;
}

UiSettings loadSettings(ui::Storage& storage, const std::string& pageHref)
{
    auto settings = defaultSettings(pageHref);
    auto text = storage.getItem(SETTINGS_STORAGE_KEY);
    if (!text)
        return settings;
    auto stored = ui::parseJson(*text);
    // Malformed JSON or a non-object value, such as an array or a number, returns the defaults
    // untouched.
    if (!stored || !stored->is_object())
        return settings;
    readFields(*stored, settings);
    return settings;
}

void saveSettings(ui::Storage& storage, const UiSettings& settings)
{
    ui::Json groups = ui::Json::object();
    for (auto& [label, collapsed] : settings.navGroupsCollapsed)
        groups[label] = collapsed;
    ui::Json record = {
        { "gatewayUrl", settings.gatewayUrl },
        { "sessionKey", settings.sessionKey },
        { "lastActiveSessionKey", settings.lastActiveSessionKey },
        { "theme", settings.theme },
        { "chatFocusMode", settings.chatFocusMode },
        { "chatShowThinking", settings.chatShowThinking },
        { "splitRatio", settings.splitRatio },
        { "navCollapsed", settings.navCollapsed },
        { "navGroupsCollapsed", groups },
    };
    // The token has its own writer (the credential vault, or this record
    // where no protected store exists): keep whatever it left here.
    auto previous = ui::parseJson(storage.getItem(SETTINGS_STORAGE_KEY).value_or(""));
    // With no stored record, or one that does not parse, the token written here is "".
    record["token"] = previous ? ui::getString(*previous, "token").value_or("") : "";
    // The locale key is written only when a locale is set, so an unset locale loads back as
    // nullopt.
    if (settings.locale)
        record["locale"] = *settings.locale;
    storage.setItem(SETTINGS_STORAGE_KEY, ui::toJsonText(record));
}

} // namespace quorvane
