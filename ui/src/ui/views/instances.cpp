/*
 * Renders the instances card from props. renderInstances turns each JSON presence entry into one
 * list row through entryRow, and entryRow builds its tag row with chips, which reads array fields
 * through stringList. While loading, the refresh button is disabled and shows a loading label;
 * with no entries a placeholder line replaces the list.
 */
#include "instances.hpp"

#include "runtime/js-number.hpp"
#include "runtime/markup.hpp"
#include "ui/format.hpp"

namespace quorvane {

using namespace ui::markup;

namespace {

// Keeps only the non-empty strings of the array, in order. A missing array gives an empty list.
std::vector<std::string> stringList(const ui::Json& entry, std::string_view key)
{
    std::vector<std::string> values;
    if (auto list = ui::getArray(entry, key)) {
        for (auto& item : *list) {
            if (item.is_string() && !item.get<std::string>().empty())
                values.push_back(item.get<std::string>());
        }
    }
    return values;
}

std::vector<ui::Node> chips(const ui::Json& entry)
{
    std::vector<ui::Node> out;
    auto chip = [&](const std::string& text) { out.push_back(span(cls("chip"), text)); };
    // The mode chip always comes first, and shows "unknown" when the entry has no mode string.
    chip(ui::getString(entry, "mode").value_or("unknown"));
    for (auto& role : stringList(entry, "roles"))
        chip(role);
    auto scopes = stringList(entry, "scopes");
    // More than three scopes collapse into a count. Example: five scopes give "5 scopes", two give
    // "scopes: a, b", and none gives no chip.
    if (scopes.size() > 3) {
        chip(std::to_string(scopes.size()) + " scopes");
    } else if (!scopes.empty()) {
        std::string joined;
        for (auto& scope : scopes)
            joined += (joined.empty() ? "" : ", ") + scope;
        chip("scopes: " + joined);
    }
    // Each of these keys adds a chip whenever it holds a string.
    for (auto name : { "platform", "deviceFamily", "modelIdentifier", "version" }) {
        if (auto value = ui::getString(entry, name))
            chip(*value);
    }
    return out;
}

ui::Node entryRow(const ui::Json& entry, double nowMs, size_t index)
{
    // Formatted with ui::numberToString plus "s ago" when the entry has the number, else "n/a".
    auto lastInput = ui::getNumber(entry, "lastInputSeconds");
    // The list position is used as the element key, so keys follow row order and not instance
    // identity.
    return div(cls("list-item"), key(std::to_string(index)),
        div(cls("list-main"),
            div(cls("list-title"), ui::getString(entry, "host").value_or("unknown host")),
            div(cls("list-sub"), formatPresenceSummary(entry)),
            div(cls("chip-row"), chips(entry))),
        div(cls("list-meta"),
            div(formatPresenceAge(entry, nowMs)),
            div(cls("muted"), "Last input " + (lastInput ? ui::numberToString(*lastInput) + "s ago" : std::string("n/a"))),
            div(cls("muted"), "Reason " + ui::getString(entry, "reason").value_or(""))));
}

} // namespace

ui::Node renderInstances(const InstancesProps& props)
{
    std::vector<ui::Node> rows;
    for (size_t i = 0; i < props.entries.size(); ++i)
        rows.push_back(entryRow(props.entries[i], props.nowMs, i));
    // The handler holds its own copy of onRefresh and ignores clicks when it is unset.
    auto refresh = props.onRefresh;
    return section(cls("card"),
        div(cls("row spread"),
            div(div(cls("card-title"), "Connected Instances"),
                div(cls("card-sub"), "Presence beacons from the gateway and clients.")),
            button(cls("btn"), disabled(props.loading), on("click", [refresh] { if (refresh) refresh(); }),
                props.loading ? "Loading\u2026" : "Refresh")),
        props.error ? std::optional(div(cls("callout danger"), *props.error)) : std::nullopt,
        props.status ? std::optional(div(cls("callout"), *props.status)) : std::nullopt,
        rows.empty() ? div(cls("muted"), "No instances reported yet.") : div(cls("list"), std::move(rows)));
}

} // namespace quorvane
