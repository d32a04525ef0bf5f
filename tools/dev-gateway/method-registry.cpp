/*
 * Keeps gateway methods by name, storing each in the asynchronous form so that lookups return one
 * handler shape whether the method answers at once or later.
 */
#include "method-registry.hpp"

#include <cassert>

void MethodRegistry::add(std::string name, MethodHandler handler)
{
    // The synchronous handler's result goes straight to reply, so such methods always reply before
    // the call returns.
    addAsync(std::move(name), [handler = std::move(handler)](MethodContext& context, nlohmann::json const& params, MethodReply reply) {
        reply(handler(context, params));
    });
}

void MethodRegistry::addAsync(std::string name, AsyncMethodHandler handler)
{
    // Two areas claiming one method is a wiring mistake, not a runtime case.
    [[maybe_unused]] auto [entry, inserted] = m_handlers.emplace(std::move(name), std::move(handler));
    // In builds without assertions a duplicate name is ignored and the first handler stays,
    // because emplace never overwrites.
    assert(inserted);
}

AsyncMethodHandler const* MethodRegistry::find(std::string_view name) const
{
    auto entry = m_handlers.find(name);
    // The pointer refers into the map and stays valid while that entry exists.
    return entry == m_handlers.end() ? nullptr : &entry->second;
}

std::vector<std::string> MethodRegistry::names() const
{
    std::vector<std::string> names;
    // std::map yields the names in sorted order.
    for (auto const& [name, handler] : m_handlers)
        names.push_back(name);
    return names;
}
