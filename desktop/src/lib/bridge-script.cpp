#include "bridge-script.hpp"

#include <nlohmann/json.hpp>

namespace brimlet {

std::string bridgeScript(std::string_view token)
{
    std::string script(bridgeScriptTemplate());
    static constexpr std::string_view placeholder = "{{BRIDGE_TOKEN}}";
    auto at = script.find(placeholder);
    if (at != std::string::npos)
        script.replace(at, placeholder.size(), token);
    return script;
}

std::string eventEmitScript(std::string_view applicationOrigin, std::string_view eventName, std::string_view payloadJson)
{
    // The origin test runs inside the document itself, so a navigation that
    // happens while this script is in flight cannot hand the event to an
    // outside page.
    auto origin = nlohmann::json(std::string(applicationOrigin)).dump();
    auto name = nlohmann::json(std::string(eventName)).dump();
    return "(() => { if (location.protocol + '//' + location.host !== " + origin + ") return; "
           "const internals = window.__BRIMLET_INTERNALS__; if (internals) internals.emit(" + name + ", " + std::string(payloadJson) + "); })();";
}

} // namespace brimlet
