// The console module's entry: the platform layer calls start() once the
// module is instantiated.
#include "app.hpp"
#include "runtime/web/web-platform.hpp"

#include <emscripten/bind.h>

namespace {

void start()
{
    static quorvane::QuorvaneApp app(ui::webPlatform());
    if (!app.attach())
        ui::logError(ui::webPlatform().console, { "quorvane-app element not found" });
}

} // namespace

EMSCRIPTEN_BINDINGS(console_main) { emscripten::function("start", &start); }
