/*
 * Parses the two approval events and keeps the approval queue through pure functions that each
 * return a new vector. Both adding and removing first drop entries that have expired at nowMs.
 * After an add, the added id appears exactly once.
 */
#include "exec-approval.hpp"
#include "runtime/text.hpp"

#include <algorithm>
#include <cctype>

namespace quorvane {

namespace {

using ui::trim;

std::optional<double> nonZero(const ui::Json& payload, std::string_view key)
{
    auto number = ui::getNumber(payload, key);
    // A zero timestamp counts as missing, so a payload with createdAtMs or expiresAtMs of 0 is
    // refused.
    return number && *number != 0 ? number : std::nullopt;
}

} // namespace

std::optional<ExecApprovalRequest> parseExecApprovalRequested(const ui::Json& payload)
{
    auto id = trim(ui::getString(payload, "id").value_or(""));
    const ui::Json* request = ui::getObject(payload, "request");
    auto created = nonZero(payload, "createdAtMs");
    auto expires = nonZero(payload, "expiresAtMs");
    if (id.empty() || !request || !created || !expires)
        return std::nullopt;
    auto command = trim(ui::getString(*request, "command").value_or(""));
    if (command.empty())
        return std::nullopt;
    ui::Json fields = { { "command", command } };
    // Each optional field is copied only when it is a string; a missing or non-string field
    // becomes JSON null.
    for (auto name : { "cwd", "host", "security", "ask", "agentId", "resolvedPath", "sessionKey" }) {
        auto value = ui::getString(*request, name);
        fields[name] = value ? ui::Json(*value) : ui::Json(nullptr);
    }
    return ExecApprovalRequest { id, fields, *created, *expires };
}

std::optional<std::string> parseExecApprovalResolvedId(const ui::Json& payload)
{
    auto id = trim(ui::getString(payload, "id").value_or(""));
    if (id.empty())
        return std::nullopt;
    return id;
}

ExecApprovalQueue pruneExecApprovalQueue(const ExecApprovalQueue& queue, double nowMs)
{
    ExecApprovalQueue kept;
    // An entry whose expiresAtMs equals nowMs is dropped.
    std::copy_if(queue.begin(), queue.end(), std::back_inserter(kept), [&](auto& entry) { return entry.expiresAtMs > nowMs; });
    return kept;
}

ExecApprovalQueue addExecApproval(const ExecApprovalQueue& queue, ExecApprovalRequest entry, double nowMs)
{
    // Adding an id that is already queued removes the old entry, so the new one takes its place at
    // the end.
    auto next = removeExecApproval(queue, entry.id, nowMs);
    next.push_back(std::move(entry));
    return next;
}

ExecApprovalQueue removeExecApproval(const ExecApprovalQueue& queue, const std::string& id, double nowMs)
{
    auto next = pruneExecApprovalQueue(queue, nowMs);
    next.erase(std::remove_if(next.begin(), next.end(), [&](auto& entry) { return entry.id == id; }), next.end());
    return next;
}

} // namespace quorvane
