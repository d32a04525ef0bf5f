#pragma once
// The queue of command-execution approval requests, as pure operations
// over the list, and the parsing of the two approval events.
#include "ui/app-state.hpp"

#include <optional>
#include <vector>

namespace quorvane {

// None for a payload that breaks a required rule.
std::optional<ExecApprovalRequest> parseExecApprovalRequested(const ui::Json& payload);
std::optional<std::string> parseExecApprovalResolvedId(const ui::Json& payload);

using ExecApprovalQueue = std::vector<ExecApprovalRequest>;
ExecApprovalQueue pruneExecApprovalQueue(const ExecApprovalQueue& queue, double nowMs);
ExecApprovalQueue addExecApproval(const ExecApprovalQueue& queue, ExecApprovalRequest entry, double nowMs);
ExecApprovalQueue removeExecApproval(const ExecApprovalQueue& queue, const std::string& id, double nowMs);

} // namespace quorvane
