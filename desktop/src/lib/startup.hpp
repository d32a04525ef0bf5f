#pragma once
// The start-up sequence: build the context on a thread with a large stack,
// then hand it to the platform's application loop.
#include "app-config.hpp"
#include "asset-table.hpp"
#include "result.hpp"

#include <cstddef>
#include <functional>

namespace brimlet {

inline constexpr std::size_t contextThreadStackSize = 8 * 1024 * 1024;
inline constexpr int fatalExitStatus = 101;

struct ShellContext {
    const AppConfig* config;
    AssetTable assets;
};

// Checks that the table is usable: keys sorted and unique, each with a
// leading '/', and, when pages come from the bundle, the window's document
// present.
Result<ShellContext> buildContext(const AppConfig& config, AssetTable assets);

// Runs `work` on a new thread with an 8 MiB stack and waits for it.
// False when the thread cannot be created.
[[nodiscard]] bool runOnContextThread(const std::function<void()>& work);

using ContextBuilder = std::function<Result<ShellContext>()>;
using ApplicationRunner = std::function<Result<int>(const ShellContext&)>;

// The whole process after `main`: returns the exit status, or ends the
// process with status 101 and a one-line message on stderr when the context
// thread, the context or the application fails.
int runShell(const ContextBuilder& buildShellContext, const ApplicationRunner& runApplication);

} // namespace brimlet
