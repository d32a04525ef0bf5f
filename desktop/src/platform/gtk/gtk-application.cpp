/*
 * Runs the GTK application. runPlatformApplication registers it and connects its signals to a
 * GtkShell on its own stack. startup then prepares the web context and the menus, and activate or
 * open builds the single main window on first use. URLs that arrive through open are filtered,
 * stored in the shell's CurrentUrls and emitted to the page as a JSON array.
 */
#include "../application.hpp"

#include "../../lib/url-policy.hpp"
#include "gtk-shell.hpp"

#include <nlohmann/json.hpp>

namespace brimlet {
namespace {

constexpr const char* logDomain = "brimlet";

// Every callback here receives the address of the GtkShell in runPlatformApplication, which lives
// until g_application_run returns.
GtkShell& shellOf(gpointer data)
{
    return *static_cast<GtkShell*>(data);
}

// The menu bar sits above the page, so the window grows by its height and
// the page itself gets the configured inner size.
void sizeWindowAroundPage(GtkShell& shell, GtkWidget* menuBar)
{
    auto const& window = shell.context->config->window;
    int menuHeight = 0;
    // The menu's natural height is used: a 30 px menu over an 800 px page gives the window a
    // default height of 830 px.
    gtk_widget_measure(menuBar, GTK_ORIENTATION_VERTICAL, -1, nullptr, &menuHeight, nullptr, nullptr);
    // The minimum size is requested on the view, so only the page is held to it.
    gtk_widget_set_size_request(GTK_WIDGET(shell.view), window.minimumWidth, window.minimumHeight);
    gtk_window_set_default_size(shell.window, window.width, window.height + menuHeight);
}

void createMainWindow(GtkShell& shell)
{
    auto const& config = *shell.context->config;
    shell.window = GTK_WINDOW(gtk_application_window_new(shell.application));
    gtk_widget_set_name(GTK_WIDGET(shell.window), std::string(config.window.label).c_str());
    gtk_window_set_title(shell.window, std::string(config.window.title).c_str());
    gtk_window_set_resizable(shell.window, TRUE);

    shell.view = createWebView(shell);
    auto* menuBar = createMenuBar(shell);
    auto* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(layout), menuBar);
    gtk_widget_set_vexpand(GTK_WIDGET(shell.view), TRUE);
    gtk_box_append(GTK_BOX(layout), GTK_WIDGET(shell.view));
    gtk_window_set_child(shell.window, layout);
    sizeWindowAroundPage(shell, menuBar);
    // Window actions go on shell.window's action map, so they can only be installed once the
    // window exists.
    installWindowActions(shell);

    webkit_web_view_load_uri(shell.view, appUrl(config, config.window.document).c_str());
}

void presentMainWindow(GtkShell& shell)
{
    // The window is built only on the first activate or open; later calls just raise it.
    if (!shell.window)
        createMainWindow(shell);
    gtk_window_present(shell.window);
}

void onStartup(GApplication*, gpointer data)
{
    auto& shell = shellOf(data);
    // startup runs before any activate or open, so the web context is ready before the first web
    // view is created.
    setUpWebContext(shell);
    installMenus(shell);
}

void onActivate(GApplication*, gpointer data)
{
    presentMainWindow(shellOf(data));
}

void onOpen(GApplication*, GFile** files, int count, const char*, gpointer data)
{
    auto& shell = shellOf(data);
    presentMainWindow(shell);
    std::vector<std::string> urls;
    for (int index = 0; index < count; ++index) {
        char* uri = g_file_get_uri(files[index]);
        // A file with no URI becomes an empty string, which has no scheme and is dropped by the
        // filter.
        urls.emplace_back(uri ? uri : "");
        g_free(uri);
    }
    auto accepted = acceptDeepLinks(urls, shell.context->config->deepLinkScheme, shellLog());
    // When nothing survives the filter, the previous URLs stay current and the page gets no event.
    if (accepted.empty())
        return;
    g_log(logDomain, G_LOG_LEVEL_DEBUG, "delivering %zu deep link(s) to the page", accepted.size());
    shell.currentUrls.replace(accepted);
    emitToPage(shell, deepLinkEventName, nlohmann::json(accepted).dump());
}

} // namespace

void logLine(LogLevel level, std::string_view line)
{
    auto glibLevel = level == LogLevel::Warning ? G_LOG_LEVEL_WARNING
        : level == LogLevel::Info               ? G_LOG_LEVEL_INFO
                                                : G_LOG_LEVEL_DEBUG;
    // The view is not NUL-terminated, so its length is passed as the precision.
    g_log(logDomain, glibLevel, "%.*s", static_cast<int>(line.size()), line.data());
}

const LogSink& shellLog()
{
    // There is one static sink, so callers may keep this reference for the life of the process.
    static const LogSink sink = logLine;
    return sink;
}

std::string appUrl(const AppConfig& config, std::string_view documentPath)
{
    return std::string(appOrigin(config)) + std::string(documentPath);
}

Result<int> runPlatformApplication(const ShellContext& context, int argc, char** argv)
{
    GtkShell shell;
    shell.context = &context;
    // Assembly order: settings, then the URL opener (uri-opener.cpp, used on
    // demand), the URL-scheme component (the "open" handler) and the command
    // handler (installed with the web view).
    auto const& config = *context.config;
    g_set_prgname(std::string(config.identifier).c_str());
    g_set_application_name(std::string(config.productName).c_str());
    shell.application = gtk_application_new(std::string(config.identifier).c_str(), G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(shell.application, "startup", G_CALLBACK(onStartup), &shell);
    g_signal_connect(shell.application, "activate", G_CALLBACK(onActivate), &shell);
    g_signal_connect(shell.application, "open", G_CALLBACK(onOpen), &shell);

    GError* error = nullptr;
    // Registering explicitly lets a failure come back as a Platform error, which runShell turns
    // into the fatal exit.
    if (!g_application_register(G_APPLICATION(shell.application), nullptr, &error)) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        g_object_unref(shell.application);
        return Error { ErrorCode::Platform, "cannot register the application: " + message };
    }
    int status = g_application_run(G_APPLICATION(shell.application), argc, argv);
    g_object_unref(shell.application);
    return status;
}

} // namespace brimlet
