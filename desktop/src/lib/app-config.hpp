#pragma once
// The shell's whole configuration is fixed when the program is built.
#include <string_view>

namespace brimlet {

struct WindowConfig {
    std::string_view label;
    std::string_view document;
    std::string_view title;
    int width;
    int height;
    int minimumWidth;
    int minimumHeight;
    bool fileDropEnabled;
};

struct AppConfig {
    std::string_view productName;
    std::string_view version;
    std::string_view identifier;
    std::string_view deepLinkScheme;
    // Pages are served from this origin; it must never change between
    // releases because local storage belongs to it.
    std::string_view privateScheme;
    std::string_view privateOrigin;
    // Empty in release builds; the Vite dev server's origin otherwise.
    std::string_view devServerOrigin;
    WindowConfig window;
    std::string_view consoleDocument;
};

const AppConfig& appConfig();

// True when pages come from the development server instead of the bundle.
bool usesDevServer(const AppConfig& config);

// The origin whose pages make up the application (the bridge's only peer).
std::string_view appOrigin(const AppConfig& config);

} // namespace brimlet
