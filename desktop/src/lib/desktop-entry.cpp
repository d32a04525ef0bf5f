/*
 * Builds the text of a desktop entry that makes the executable the handler for the application's
 * link scheme. The opened URL is passed as its single argument through the %u field code.
 */
#include "desktop-entry.hpp"

#include "app-config.hpp"

namespace brimlet {
namespace {

std::string quotedExecArgument(std::string_view path)
{
    std::string quoted = "\"";
    for (char c : path) {
        // Each of these four characters gets two backslashes, because the value is unescaped
        // twice: a$b is written as a\\$b.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\";
        // A literal '%' is doubled so it is not read as a field code like the %u appended below.
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string desktopEntry(std::string_view executablePath)
{
    auto const& config = appConfig();
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + std::string(config.productName) + "\n"
           "Comment=Instagram insights with an AI assistant\n"
           "Exec=" + quotedExecArgument(executablePath) + " %u\n"
           "Terminal=false\n"
           "Categories=Network;Office;\n"
           "MimeType=" + std::string(schemeMimeType) + ";\n"
           "StartupNotify=true\n"
           "StartupWMClass=" + std::string(config.identifier) + "\n";
}

} // namespace brimlet
