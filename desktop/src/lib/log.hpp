#pragma once
// The shell's library code logs through a sink so that tests can read what
// it wrote and each platform can route lines to its own logger.
#include <functional>
#include <string_view>

namespace brimlet {

enum class LogLevel { Debug, Info, Warning };

using LogSink = std::function<void(LogLevel, std::string_view)>;

} // namespace brimlet
