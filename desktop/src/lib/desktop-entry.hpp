#pragma once
// The desktop entry that tells the system to route "brimlet:" links here.
#include <string>
#include <string_view>

namespace brimlet {

inline constexpr std::string_view schemeMimeType = "x-scheme-handler/brimlet";

// The entry for a program at `executablePath` (quoted as the desktop entry
// format requires, so paths with spaces work).
std::string desktopEntry(std::string_view executablePath);

} // namespace brimlet
