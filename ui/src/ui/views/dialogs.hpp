#pragma once
// The two overlays above every page: the exec approval prompt and the
// confirmation of a gateway URL that arrived in the page address.
#include "runtime/json.hpp"
#include "runtime/node.hpp"

#include <functional>
#include <optional>
#include <string>

namespace quorvane {

struct ExecApprovalPromptProps {
    ui::Json request; // command, host, agentId, sessionKey, cwd, resolvedPath, security, ask
    double expiresAtMs = 0;
    size_t queued = 1;
    bool busy = false;
    std::optional<std::string> error;
    double nowMs = 0;
    std::function<void(std::string decision)> onDecision;
};

ui::Node renderExecApprovalPrompt(const ExecApprovalPromptProps& props);
ui::Node renderGatewayUrlConfirmation(const std::string& url, std::function<void()> onConfirm, std::function<void()> onCancel);

} // namespace quorvane
