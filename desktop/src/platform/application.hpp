#pragma once
// What each platform backend provides to the start-up sequence.
#include "../lib/result.hpp"
#include "../lib/startup.hpp"

namespace brimlet {

// Creates the window of the context's configuration and runs the native
// event loop until the user quits; returns the process exit status.
Result<int> runPlatformApplication(const ShellContext& context, int argc, char** argv);

} // namespace brimlet
