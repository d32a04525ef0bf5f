#pragma once
// State shared by the GTK backend's pieces; lives as long as the process.
#include "../../lib/deep-links.hpp"
#include "../../lib/startup.hpp"

#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <webkit/webkit.h>

namespace brimlet {

struct GtkShell {
    const ShellContext* context = nullptr;
    GtkApplication* application = nullptr;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* webContext = nullptr;
    WebKitNetworkSession* networkSession = nullptr;
    std::string bridgeToken;
    CurrentUrls currentUrls;
    // Events for the page wait here while a document is loading.
    std::vector<std::string> pendingEventScripts;
    bool documentReady = false;
    bool schemeRegistrationDone = false;
};

void logLine(LogLevel level, std::string_view line);
const LogSink& shellLog();

// The URL of the window's document or of the console, on the app's origin.
std::string appUrl(const AppConfig& config, std::string_view documentPath);

// web-view.cpp
void setUpWebContext(GtkShell& shell);
WebKitWebView* createWebView(GtkShell& shell);
void emitToPage(GtkShell& shell, std::string_view eventName, std::string_view payloadJson);

// uri-opener.cpp
Result<bool> openExternally(GtkShell& shell, const std::string& url);

// menus.cpp
void installMenus(GtkShell& shell);
GtkWidget* createMenuBar(GtkShell& shell);
void installWindowActions(GtkShell& shell);

// scheme-registration.cpp
void registerSchemeHandlerWhenMissing();

} // namespace brimlet
