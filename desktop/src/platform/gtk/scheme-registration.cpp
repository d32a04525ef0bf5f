#include "../../lib/app-config.hpp"
#include "../../lib/desktop-entry.hpp"
#include "gtk-shell.hpp"

#include <gio/gdesktopappinfo.h>

namespace brimlet {
namespace {

std::string currentExecutable()
{
    char* path = g_file_read_link("/proc/self/exe", nullptr);
    std::string result = path ? path : "";
    g_free(path);
    return result;
}

bool writeUserEntry(const char* path, GError** error)
{
    char* directory = g_path_get_dirname(path);
    g_mkdir_with_parents(directory, 0755);
    g_free(directory);
    auto content = desktopEntry(currentExecutable());
    return g_file_set_contents(path, content.c_str(), static_cast<gssize>(content.size()), error);
}

} // namespace

// Without a handler the system cannot route "brimlet:" sign-in links to us.
// Installed copies bring their own entry; a copy run from anywhere else
// registers itself for the user. Failing here only costs deep links.
void registerSchemeHandlerWhenMissing()
{
    std::string mimeType(schemeMimeType);
    GAppInfo* existing = g_app_info_get_default_for_type(mimeType.c_str(), FALSE);
    if (existing) {
        g_object_unref(existing);
        return;
    }
    std::string fileName = std::string(appConfig().identifier) + ".desktop";
    char* path = g_build_filename(g_get_user_data_dir(), "applications", fileName.c_str(), nullptr);
    GError* error = nullptr;
    if (!g_file_test(path, G_FILE_TEST_EXISTS) && !writeUserEntry(path, &error)) {
        logLine(LogLevel::Warning, std::string("cannot write the desktop entry: ") + error->message);
        g_clear_error(&error);
        g_free(path);
        return;
    }
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path);
    g_free(path);
    if (!info) {
        logLine(LogLevel::Warning, "cannot read the desktop entry for the brimlet: scheme");
        return;
    }
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info), mimeType.c_str(), &error)) {
        logLine(LogLevel::Warning, std::string("cannot register the brimlet: scheme handler: ") + error->message);
        g_clear_error(&error);
    }
    g_object_unref(info);
}

} // namespace brimlet
