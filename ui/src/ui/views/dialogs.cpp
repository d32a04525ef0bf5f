/*
 * Builds the two modal overlays as markup trees from their inputs alone. The exec approval prompt
 * reads a JSON request and expiry timing from its props and reports the chosen decision string
 * through onDecision. The gateway URL confirmation shows a URL and calls the confirm or cancel
 * callback.
 */
#include "dialogs.hpp"

#include "infra/format-time/format-time.hpp"
#include "runtime/markup.hpp"

#include <array>

namespace quorvane {

using namespace ui::markup;

ui::Node renderExecApprovalPrompt(const ExecApprovalPromptProps& props)
{
    // Time left in milliseconds. Zero or less shows "expired". Example: expiresAtMs 65000 with
    // nowMs 5000 passes 60000 to formatDurationHuman.
    double remaining = props.expiresAtMs - props.nowMs;
    auto expiry = remaining > 0 ? "expires in " + formatDurationHuman(remaining) : std::string("expired");
    static const std::array<std::pair<const char*, const char*>, 7> details = { { { "Host", "host" }, { "Agent", "agentId" },
        { "Session", "sessionKey" }, { "CWD", "cwd" }, { "Resolved", "resolvedPath" }, { "Security", "security" },
        { "Ask", "ask" } } };
    std::vector<ui::Node> rows;
    // A detail row appears only when the request holds a non-empty string under that key, so
    // absent fields leave no empty row.
    for (auto& [labelText, name] : details) {
        auto value = ui::getString(props.request, name);
        if (value && !value->empty())
            rows.push_back(div(cls("detail-row"), span(cls("muted"), labelText), span(cls("mono"), *value)));
    }
    // onDecision is copied into each click handler, which checks it for null. The decision helper
    // reads props only while it builds the buttons.
    auto decide = props.onDecision;
    auto decision = [&](const char* classes, const char* text, std::string value) {
        return button(cls(classes), disabled(props.busy), on("click", [decide, value] { if (decide) decide(value); }), text);
    };
    // The pending pill appears only when more than one request is queued. Every decision button is
    // disabled while busy.
    return div(cls("overlay"), div(cls("dialog card"), attr("role", "dialog"), attr("aria-live", "polite"), attr("aria-label", "Exec approval needed"),
        div(cls("row spread"), div(div(cls("card-title"), "Exec approval needed"), div(cls("muted"), expiry)),
            props.queued > 1 ? std::optional(span(cls("pill"), std::to_string(props.queued) + " pending")) : std::nullopt),
        pre(cls("mono command"), ui::getString(props.request, "command").value_or("")),
        std::move(rows),
        props.error ? std::optional(div(cls("callout danger"), *props.error)) : std::nullopt,
        div(cls("row"), decision("btn primary", "Allow once", "allow-once"), decision("btn", "Always allow", "allow-always"),
            decision("btn danger", "Deny", "deny"))));
}

ui::Node renderGatewayUrlConfirmation(const std::string& url, std::function<void()> onConfirm, std::function<void()> onCancel)
{
    // Confirm and Cancel call their callbacks with no null check, so the caller must pass both.
    return div(cls("overlay"), div(cls("dialog card"), attr("role", "dialog"), attr("aria-modal", "true"), attr("aria-label", "Change Gateway URL"),
        div(cls("card-title"), "Change Gateway URL"),
        div(cls("card-sub"), "This will reconnect to a different gateway server"),
        div(cls("mono url-preview"), url),
        div(cls("callout danger"), "Only confirm if you trust this URL. Malicious URLs can compromise your system."),
        div(cls("row"), button(cls("btn primary"), on("click", [onConfirm] { onConfirm(); }), "Confirm"),
            button(cls("btn"), on("click", [onCancel] { onCancel(); }), "Cancel"))));
}

} // namespace quorvane
