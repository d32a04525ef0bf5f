/*
 * Starts the process in two stages. runShell builds the context on a joined thread with an 8 MiB
 * stack, then passes the result to the application runner. Every failure along the way ends the
 * process through stop with status 101.
 */
#include "startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <pthread.h>
#include <string>

namespace brimlet {
namespace {

[[noreturn]] void stop(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::exit(fatalExitStatus);
}

void* runWork(void* work)
{
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

} // namespace

Result<ShellContext> buildContext(const AppConfig& config, AssetTable assets)
{
    for (std::size_t index = 0; index < assets.size(); ++index) {
        auto path = assets[index].path;
        if (!path.starts_with('/'))
            return Error { ErrorCode::Corrupt, "asset key without a leading '/': " + std::string(path) };
        // Each key must be strictly greater than the one before it, which checks sorting and
        // uniqueness together: "/a" followed by "/a" fails here.
        if (index > 0 && !(assets[index - 1].path < path))
            return Error { ErrorCode::Corrupt, "asset table is not sorted at " + std::string(path) };
    }
    if (!usesDevServer(config)) {
        bool hasDocument = false;
        for (auto const& asset : assets)
            hasDocument = hasDocument || asset.path == config.window.document;
        if (!hasDocument)
            return Error { ErrorCode::NotFound, "the bundle has no " + std::string(config.window.document) };
    }
    // The context stores the address of `config`, so `config` must outlive it.
    return ShellContext { &config, assets };
}

bool runOnContextThread(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool created = false;
    pthread_t thread;
    if (pthread_attr_setstacksize(&attributes, contextThreadStackSize) == 0)
        created = pthread_create(&thread, &attributes, runWork, const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attributes);
    if (!created)
        return false;
    pthread_join(thread, nullptr);
    return true;
}

int runShell(const ContextBuilder& buildShellContext, const ApplicationRunner& runApplication)
{
    // This is an optional because Result has no default constructor. It is filled on the context
    // thread, and after a successful join it always holds a value.
    std::optional<Result<ShellContext>> built;
    if (!runOnContextThread([&] { built.emplace(buildShellContext()); }))
        stop("unable to create thread with 8MiB stack");
    if (built->isError())
        stop("error while building the generated context: " + built->error().message);
    auto status = runApplication(built->value());
    if (status.isError())
        stop("error while running the Brimlet application: " + status.error().message);
    return status.value();
}

} // namespace brimlet
