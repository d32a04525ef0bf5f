/*
 * Starts the development gateway. It parses the command line, reading environment variables
 * through a callback, then sets up libsodium and fills in defaults. It builds the starting state
 * from a state file or from seed data, then runs the server on one io_context until SIGINT or
 * SIGTERM. Each early failure prints a message to stderr and exits with 2 for a bad command line
 * or 1 otherwise. Crypto is initialized before any state is loaded or served.
 */
#include "device-crypto.hpp"
#include "gateway-core.hpp"
#include "gateway-server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdlib>
#include <iostream>

namespace {

// An empty static folder falls back to the source tree's dist folder, whose location is fixed at
// build time through BRIMLET_SOURCE_DIR.
GatewayOptions withDefaults(GatewayOptions options)
{
    if (options.staticDir.empty())
        options.staticDir = std::filesystem::path(BRIMLET_SOURCE_DIR) / "dist";
    return options;
}

// Without a state file the gateway starts from seeded data; both paths are given the current time.
Result<GatewayState> initialState(GatewayOptions const& options)
{
    if (!options.stateFile)
        return seedGatewayState(currentTimeMs());
    return loadGatewayState(*options.stateFile, currentTimeMs());
}

} // namespace

int main(int argc, char** argv)
{
    // Skips the program name; environment variables are read only through the getenv callback.
    auto commandLine = parseCommandLine({ argv + 1, argv + argc }, [](char const* name) { return std::getenv(name); });
    if (commandLine.isError()) {
        std::cerr << "quorvane-dev-gateway: " << commandLine.error().message << "\n\n" << commandLineUsage();
        return 2;
    }
    if (commandLine.value().helpRequested) {
        std::cout << commandLineUsage();
        return 0;
    }
    if (!initializeDeviceCrypto()) {
        std::cerr << "quorvane-dev-gateway: cannot initialise libsodium\n";
        return 1;
    }
    // releaseValue moves the options out, so commandLine must not be read afterwards.
    auto options = withDefaults(commandLine.releaseValue().options);
    auto state = initialState(options);
    if (state.isError()) {
        std::cerr << "quorvane-dev-gateway: " << state.error().message << '\n';
        return 1;
    }

    boost::asio::io_context io;
    DevGatewayServer server(io, options, state.releaseValue());
    auto port = server.start();
    if (port.isError()) {
        std::cerr << "quorvane-dev-gateway: " << port.error().message << '\n';
        return 1;
    }
    std::cerr << "[dev-gateway] listening on http://" << options.bindAddress << ':' << port.value()
              << options.basePath << "/ (WebSocket on the same port), auth " << authModeName(options.authMode)
              << ", console from " << options.staticDir.string() << '\n';

    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    // The handler is armed once, so only the first signal is handled; stateChanged runs while the
    // server and its core still exist, before the loop is stopped.
    signals.async_wait([&](boost::system::error_code, int) {
        server.core().stateChanged();
        io.stop();
    });
    // Blocks until the signal handler calls io.stop or the loop runs out of work.
    io.run();
    return 0;
}
