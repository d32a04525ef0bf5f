/*
 * Hands the bundled configuration and assets to the start-up sequence. The builder runs on the
 * context thread, and the runner gets argc and argv.
 */
#include "lib/app-config.hpp"
#include "lib/asset-table.hpp"
#include "lib/startup.hpp"
#include "platform/application.hpp"

int main(int argc, char** argv)
{
    return brimlet::runShell(
        [] { return brimlet::buildContext(brimlet::appConfig(), brimlet::embeddedAssets()); },
        [&](const brimlet::ShellContext& context) { return brimlet::runPlatformApplication(context, argc, argv); });
}
