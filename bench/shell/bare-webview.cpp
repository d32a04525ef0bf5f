// The floor for the start-up benchmark: the least a WebKitGTK window needs to
// show the bundle. Files are read into memory uncompressed before the window
// exists, and served from there on a custom scheme; no D-Bus, no bridge.
//
//   bench-shell-floor <bundle-dir> <probe-script>
#include <filesystem>
#include <fstream>
#include <gtk/gtk.h>
#include <iterator>
#include <map>
#include <string>
#include <webkit/webkit.h>

namespace {

// Filled once in main before the window exists and not changed afterwards. Each key is '/' plus
// the path relative to the bundle directory, which matches URI paths such as "/brimlet.html".
std::map<std::string, std::string> files;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Matching is case-sensitive; unknown extensions fall back to application/octet-stream.
const char* contentType(const std::string& path)
{
    if (path.ends_with(".html"))
        return "text/html";
    if (path.ends_with(".js"))
        return "text/javascript";
    if (path.ends_with(".css"))
        return "text/css";
    if (path.ends_with(".wasm"))
        return "application/wasm";
    return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer)
{
    std::string path = webkit_uri_scheme_request_get_path(request);
    auto found = files.find(path);
    // A missing path finishes with a G_IO_ERROR_NOT_FOUND error instead of a response.
    if (found == files.end()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto size = static_cast<gint64>(found->second.size());
    // The stream reads the map's string in place with no destroy callback, which works only
    // because files stays unchanged while the window runs.
    GInputStream* stream = g_memory_input_stream_new_from_data(found->second.data(), size, nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    // The type is set both on the response and as a Content-Type header.
    webkit_uri_scheme_response_set_content_type(response, contentType(path));
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", contentType(path));
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

} // namespace

int main(int argc, char** argv)
{
    // A wrong argument count exits with 2 and no message.
    if (argc != 3)
        return 2;
    for (auto const& item : std::filesystem::recursive_directory_iterator(argv[1])) {
        if (item.is_regular_file())
            files["/" + std::filesystem::relative(item.path(), argv[1]).generic_string()] = readFile(item.path());
    }
    std::string probe = readFile(argv[2]);

    gtk_init();
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "bench-floor", serve, nullptr, nullptr);
    // Registers the scheme as secure with WebKit's security manager, as https is.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bench-floor");
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    // The probe runs in the top frame at document start, before the page's own scripts.
    WebKitUserScript* script = webkit_user_script_new(probe.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    WebKitSettings* settings = webkit_settings_new();
    // Console output goes to stdout, where the benchmark looks for the probe's line.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager,
        "settings", settings, nullptr));

    GtkWidget* window = gtk_window_new();
    // The same size as the shell's configured main window.
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 750);
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench-floor://localhost/brimlet.html");
    gtk_window_present(GTK_WINDOW(window));
    // Runs the main loop until no top-level window is left; the benchmark ends the process with
    // SIGTERM instead.
    while (g_list_model_get_n_items(gtk_window_get_toplevels()) > 0)
        g_main_context_iteration(nullptr, TRUE);
    return 0;
}
