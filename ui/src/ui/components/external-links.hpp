#pragma once
// Links and URLs that leave the console: they open in a new browsing
// context without a way back to the console's window.
#include "runtime/platform.hpp"

#include <optional>
#include <string>

namespace quorvane {

inline constexpr const char* EXTERNAL_LINK_TARGET = "_blank";

// "noopener noreferrer" followed by the other tokens of `existing`,
// lower-cased, without duplicates.
std::string buildExternalLinkRel(const std::optional<std::string>& existing = std::nullopt);

struct SafeExternalUrlOptions {
    bool allowDataImage = false; // raster data: images (never SVG)
};

// The URL resolved against `base` when its scheme is http, https or blob
// (or an allowed image data URL); none for anything else, including
// script schemes and text that does not parse.
std::optional<std::string> resolveSafeExternalUrl(const std::string& raw, const std::string& base,
    SafeExternalUrlOptions options = {});

// Opens an accepted URL in a new context with "noopener,noreferrer";
// a refused URL opens nothing. Returns whether a window was asked for.
bool openExternalUrlSafe(ui::Platform platform, const std::string& raw, SafeExternalUrlOptions options = {});

} // namespace quorvane
