/*
 * Holds the single build-time configuration in a constexpr function-local static and derives from
 * it where pages come from. A non-empty BRIMLET_DEV_SERVER_ORIGIN define switches appOrigin from
 * the private origin to the dev server.
 */
#include "app-config.hpp"

namespace brimlet {

#ifndef BRIMLET_DEV_SERVER_ORIGIN
// When the define is not set, the origin is empty and usesDevServer is false.
#define BRIMLET_DEV_SERVER_ORIGIN ""
#endif

const AppConfig& appConfig()
{
    static constexpr AppConfig config {
        .productName = "Brimlet",
        .version = "0.1.0",
        .identifier = "com.brimlet.desktop",
        .deepLinkScheme = "brimlet",
        .privateScheme = "brimlet-app",
        .privateOrigin = "brimlet-app://localhost",
        .devServerOrigin = BRIMLET_DEV_SERVER_ORIGIN,
        .window = {
            .label = "main",
            .document = "/brimlet.html",
            .title = "Brimlet",
            .width = 1100,
            .height = 750,
            .minimumWidth = 900,
            .minimumHeight = 600,
            .fileDropEnabled = true,
        },
        .consoleDocument = "/index.html",
    };
    return config;
}

bool usesDevServer(const AppConfig& config)
{
    return !config.devServerOrigin.empty();
}

std::string_view appOrigin(const AppConfig& config)
{
    return usesDevServer(config) ? config.devServerOrigin : config.privateOrigin;
}

} // namespace brimlet
