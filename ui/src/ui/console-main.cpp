// The console module's entry: the platform layer calls start() once the
// module is instantiated.
#include "app.hpp"
#include "i18n/lib/translate.hpp"
#include "runtime/web/web-platform.hpp"

#include <emscripten/bind.h>

namespace {

void start()
{
    // The translation manager exists before the root element, as the
    // root's construction may switch its locale.
    quorvane::initI18n(ui::webPlatform());
    static quorvane::QuorvaneApp app(ui::webPlatform());
    if (!app.attach())
        ui::logError(ui::webPlatform().console, { "quorvane-app element not found" });
}

} // namespace

EMSCRIPTEN_BINDINGS(console_main) { emscripten::function("start", &start); }
