/*
 * Renders the overview page from OverviewProps alone. renderOverview lays out the access form, the
 * snapshot card, three counters and a fixed notes card. The form passes every edit straight to its
 * callback, so the page keeps no state. When an error is set and the console is not connected,
 * statusNotice lowercases the message once and runs the pairing, auth and insecure-context hint
 * builders in that order. Each builder returns zero or one node, so several hints can show
 * together.
 */
#include "overview.hpp"

#include "i18n/lib/translate.hpp"
#include "runtime/markup.hpp"
#include "ui/components/external-links.hpp"
#include "ui/format.hpp"

#include <algorithm>
#include <array>

namespace quorvane {

using namespace ui::markup;

namespace {

constexpr const char* DOCS_BASE = "https://docs.quorvane.ai";

// Order matters: authHint treats the first five codes as missing or unconfigured credentials and
// the rest as rejected ones.
const std::array<std::string_view, 14> AUTH_FAILURE_CODES = { "AUTH_REQUIRED", "AUTH_TOKEN_MISSING",
    "AUTH_PASSWORD_MISSING", "AUTH_TOKEN_NOT_CONFIGURED", "AUTH_PASSWORD_NOT_CONFIGURED", "AUTH_UNAUTHORIZED",
    "AUTH_TOKEN_MISMATCH", "AUTH_PASSWORD_MISMATCH", "AUTH_DEVICE_TOKEN_MISMATCH", "AUTH_RATE_LIMITED",
    "AUTH_TAILSCALE_IDENTITY_MISSING", "AUTH_TAILSCALE_PROXY_MISSING", "AUTH_TAILSCALE_WHOIS_FAILED",
    "AUTH_TAILSCALE_IDENTITY_MISMATCH" };

// Lowercases byte by byte so the hint builders can match error phrases regardless of case. The
// unsigned char parameter keeps high bytes out of tolower's undefined range.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool contains(const std::string& haystack, std::string_view needle) { return haystack.find(needle) != std::string::npos; }

// Counts only space, tab, CR and LF as blank, so an empty string is blank too.
bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// Appends path to DOCS_BASE and opens the page in the external-link target with the shared rel
// value.
ui::Node docsLink(const std::string& text, const std::string& tooltip, const std::string& path)
{
    return a(cls("session-link"), attr("href", std::string(DOCS_BASE) + path), attr("target", EXTERNAL_LINK_TARGET),
        attr("rel", buildExternalLinkRel()), attr("title", tooltip), text);
}

ui::Node field(const std::string& labelText, ui::Node control)
{
    return label(cls("field"), span(labelText), std::move(control));
}

// Each input event forwards the field's current text to change, if set. The type defaults to
// "text", and the password field passes "password" so its text is masked.
ui::Node textField(const std::string& labelText, const std::string& current, const std::string& placeholder,
    const std::function<void(std::string)>& change, const std::string& type = "text")
{
    return field(labelText, input(attr("type", type), value(current), attr("placeholder", placeholder),
        on("input", [change](ui::DomEvent& e) { if (change) change(e.value); })));
}

ui::Node accessCard(const OverviewProps& props)
{
    // Compares the optional string with the literal, so a missing authMode or a null snapshot
    // counts as not trusted-proxy.
    bool trustedProxy = ui::getString(props.snapshot, "authMode") == "trusted-proxy";
    std::vector<ui::Node> fields;
    fields.push_back(textField(t("overview.access.wsUrl"), props.gatewayUrl, "ws://100.x.y.z:18789", props.onGatewayUrlChange));
    // Under trusted-proxy auth the token and password fields are left out, because identity comes
    // from the proxy.
    if (!trustedProxy) {
        fields.push_back(textField(t("overview.access.token"), props.token, "QUORVANE_GATEWAY_TOKEN", props.onTokenChange));
        fields.push_back(textField(t("overview.access.password"), props.password, "system or shared password",
            props.onPasswordChange, "password"));
    }
    fields.push_back(textField(t("overview.access.sessionKey"), props.sessionKey, "", props.onSessionKeyChange));
    static const std::array<std::pair<const char*, const char*>, 4> languages = { { { "en", "languages.en" },
        { "zh-CN", "languages.zhCN" }, { "zh-TW", "languages.zhTW" }, { "pt-BR", "languages.ptBR" } } };
    std::vector<ui::Node> options;
    // Marks the option that matches props.locale as selected. A locale not in this list selects
    // none.
    for (auto& [code, key] : languages)
        options.push_back(option(attr("value", code), value(code), selected(props.locale == code), t(key)));
    auto change = props.onLocaleChange;
    fields.push_back(field(t("overview.access.language"),
        select(value(props.locale), on("change", [change](ui::DomEvent& e) { if (change) change(e.value); }), std::move(options))));
    auto connect = props.onConnect;
    auto refresh = props.onRefresh;
    return section(cls("card"),
        div(cls("card-title"), t("overview.access.title")),
        div(cls("card-sub"), t("overview.access.subtitle")),
        div(cls("form-grid"), std::move(fields)),
        div(cls("row"),
            button(cls("btn primary"), on("click", [connect] { if (connect) connect(); }), t("common.connect")),
            button(cls("btn"), on("click", [refresh] { if (refresh) refresh(); }), t("common.refresh")),
            span(cls("muted"), trustedProxy ? t("overview.access.trustedProxy") : t("overview.access.connectHint"))));
}

std::vector<ui::Node> pairingHint(const OverviewProps& props, const std::string& error)
{
    // Matches either the error code or the phrase. The phrase check relies on statusNotice having
    // already lowercased the error.
    if (props.lastErrorCode != "PAIRING_REQUIRED" && !contains(error, "pairing required"))
        return {};
    return { div(cls("hint"), p(t("overview.pairing.hint")),
        div(cls("mono"), "quorvane devices list"), div(cls("mono"), "quorvane devices approve <requestId>"),
        p(cls("muted"), t("overview.pairing.mobileHint")),
        docsLink("Docs: Device pairing", "Device pairing docs (opens in new tab)", "/gateway/pairing")) };
}

std::vector<ui::Node> authHint(const OverviewProps& props, const std::string& error)
{
    const auto& code = props.lastErrorCode;
    // A present code decides alone by list membership, and the message text is then ignored. Only
    // without a code does the text decide.
    bool failed = code ? std::find(AUTH_FAILURE_CODES.begin(), AUTH_FAILURE_CODES.end(), *code) != AUTH_FAILURE_CODES.end()
                       : contains(error, "unauthorized") || contains(error, "connect failed");
    if (!failed)
        return {};
    // Without a code, missing means both token and password are blank. Example:
    // AUTH_TOKEN_MISMATCH sits at index 6, so it counts as failed but not missing and gets the
    // shorter hint.
    bool missing = code ? std::find(AUTH_FAILURE_CODES.begin(), AUTH_FAILURE_CODES.begin() + 5, *code) != AUTH_FAILURE_CODES.begin() + 5
                        : isBlank(props.token) && isBlank(props.password);
    auto link = docsLink("Docs: Control UI auth", "Control UI auth docs (opens in new tab)", "/web/control-ui#auth");
    if (!missing)
        return { div(cls("hint"), p(t("overview.auth.failed", { { "command", "quorvane dashboard --no-open" } })), std::move(link)) };
    return { div(cls("hint"), p(t("overview.auth.required")),
        div(span(cls("mono"), "quorvane dashboard --no-open"), " \u2192 tokenized URL"),
        div(span(cls("mono"), "quorvane doctor --generate-gateway-token"), " \u2192 set token"), std::move(link)) };
}

std::vector<ui::Node> insecureHint(const OverviewProps& props, const std::string& error)
{
    // The identity hint applies only outside a secure context.
    if (props.secureContext)
        return {};
    bool identityRequired = props.lastErrorCode == "CONTROL_UI_DEVICE_IDENTITY_REQUIRED"
        || props.lastErrorCode == "DEVICE_IDENTITY_REQUIRED" || contains(error, "secure context")
        || contains(error, "device identity required");
    if (!identityRequired)
        return {};
    return { div(cls("hint"), p(t("overview.insecure.hint", { { "url", "http://127.0.0.1:18789" } })),
        p(t("overview.insecure.stayHttp", { { "config", "gateway.controlUi.allowInsecureAuth: true" } })),
        div(docsLink("Docs: Tailscale Serve", "Tailscale Serve docs (opens in new tab)", "/gateway/tailscale"), " \u00b7 ",
            docsLink("Docs: Insecure HTTP", "Insecure HTTP docs (opens in new tab)", "/web/control-ui#insecure-http"))) };
}

ui::Node statusNotice(const OverviewProps& props)
{
    // With no error, the notice shows the channels hint instead of an alert.
    if (!props.lastError)
        return div(cls("callout"), t("overview.snapshot.channelsHint"));
    std::vector<ui::Node> hints;
    // Hints are added only while disconnected. A connected console shows just the raw error.
    if (!props.connected) {
        auto error = lower(*props.lastError);
        // Calls the builders through a list of function pointers so their order stays fixed:
        // pairing, then auth, then insecure.
        for (auto* build : { &pairingHint, &authHint, &insecureHint }) {
            for (auto& hint : (*build)(props, error))
                hints.push_back(std::move(hint));
        }
    }
    return div(cls("callout danger"), attr("role", "alert"), div(*props.lastError), std::move(hints));
}

ui::Node stat(const std::string& labelText, ui::Node valueNode)
{
    return div(cls("stat"), div(cls("stat-label"), labelText), std::move(valueNode));
}

ui::Node snapshotCard(const OverviewProps& props)
{
    // A null snapshot or a missing uptimeMs falls through to the n/a text.
    auto uptime = ui::getNumber(props.snapshot, "uptimeMs");
    auto na = t("common.na");
    return section(cls("card"),
        div(cls("card-title"), t("overview.snapshot.title")),
        div(cls("card-sub"), t("overview.snapshot.subtitle")),
        div(cls("stat-grid"),
            stat(t("overview.snapshot.status"),
                div(cls(props.connected ? "stat-value ok" : "stat-value warn"), props.connected ? t("common.ok") : t("common.offline"))),
            stat(t("overview.snapshot.uptime"), div(cls("stat-value"), uptime ? formatDurationHuman(uptime) : na)),
            stat(t("overview.snapshot.tickInterval"),
                div(cls("stat-value"), props.tickIntervalMs ? jsonScalarText(*props.tickIntervalMs) + "ms" : na)),
            stat(t("overview.snapshot.lastChannelsRefresh"),
                div(cls("stat-value"), props.lastChannelsRefresh ? formatRelativeTimestamp(props.lastChannelsRefresh, props.nowMs) : na))),
        statusNotice(props));
}

ui::Node counters(const OverviewProps& props)
{
    auto na = t("common.na");
    // Tri-state: unknown shows n/a, otherwise enabled or disabled.
    auto cron = props.cronEnabled ? (*props.cronEnabled ? t("common.enabled") : t("common.disabled")) : na;
    // The next run is formatted only when both a wake time and an Intl are present. Otherwise the
    // literal "n/a" is passed into the cronNext text.
    auto next = props.cronNextWakeAtMs && props.intl ? formatNextRun(*props.intl, props.cronNextWakeAtMs, props.nowMs) : "n/a";
    return section(cls("grid grid-cols-3 stat-cards"),
        div(cls("card stat-card"), div(cls("stat-label"), t("overview.stats.instances")),
            div(cls("stat-value"), std::to_string(props.presenceCount)), div(cls("muted"), t("overview.stats.instancesHint"))),
        div(cls("card stat-card"), div(cls("stat-label"), t("overview.stats.sessions")),
            div(cls("stat-value"), props.sessionsCount ? jsonScalarText(*props.sessionsCount) : na),
            div(cls("muted"), t("overview.stats.sessionsHint"))),
        div(cls("card stat-card"), div(cls("stat-label"), t("overview.stats.cron")), div(cls("stat-value"), cron),
            div(cls("muted"), t("overview.stats.cronNext", { { "time", next } }))));
}

// Fixed content that depends on no props, only on the current translations.
ui::Node notesCard()
{
    auto note = [](const char* title, const char* text) {
        return div(cls("note"), div(cls("note-title"), t(title)), div(cls("muted"), t(text)));
    };
    return section(cls("card"),
        div(cls("card-title"), t("overview.notes.title")),
        div(cls("card-sub"), t("overview.notes.subtitle")),
        div(cls("note-grid"),
            note("overview.notes.tailscaleTitle", "overview.notes.tailscaleText"),
            note("overview.notes.sessionTitle", "overview.notes.sessionText"),
            note("overview.notes.cronTitle", "overview.notes.cronText")));
}

} // namespace

// The layout order is fixed: access and snapshot side by side, then the counters, then the notes.
ui::Node renderOverview(const OverviewProps& props)
{
    return div(cls("overview"),
        div(cls("grid grid-cols-2"), accessCard(props), snapshotCard(props)),
        counters(props),
        notesCard());
}

} // namespace quorvane
