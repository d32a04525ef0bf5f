#pragma once
#include <string>
#include <string_view>

namespace brimlet {

// The bridge script as written, with its placeholders.
std::string_view bridgeScriptTemplate();

// The script to inject, bound to this run's token.
std::string bridgeScript(std::string_view token);

// A script that hands one event to the bridge of the current document, and
// to nothing when the document is not of `applicationOrigin`.
std::string eventEmitScript(std::string_view applicationOrigin, std::string_view eventName, std::string_view payloadJson);

} // namespace brimlet
