#pragma once
// The browser implementation of the platform, over the JavaScript platform
// layer (ui/web/platform/). Only this module touches embind.
#include "../platform.hpp"

#include <memory>

namespace ui {

// The document's platform; created on first use.
Platform webPlatform();

} // namespace ui
