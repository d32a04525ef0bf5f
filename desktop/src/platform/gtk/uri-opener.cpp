#include "../../lib/url-policy.hpp"
#include "gtk-shell.hpp"

namespace brimlet {
namespace {

void onLaunched(GObject* source, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    if (!gtk_show_uri_full_finish(GTK_WINDOW(source), result, &error)) {
        // The URL may carry tokens; the error text says enough without it.
        logLine(LogLevel::Warning, std::string("the system could not open a link: ") + (error ? error->message : "unknown error"));
        g_clear_error(&error);
    }
}

} // namespace

Result<bool> openExternally(GtkShell& shell, const std::string& url)
{
    if (!isOpenableExternally(url))
        return Error { ErrorCode::Refused, "opening this kind of URL is not allowed" };
    // GIO hands the URL to the desktop portal inside a sandbox and to the
    // system's default handler for the scheme otherwise.
    gtk_show_uri_full(shell.window, url.c_str(), GDK_CURRENT_TIME, nullptr, onLaunched, nullptr);
    return true;
}

} // namespace brimlet
