// The product module's entry: the platform layer calls start() once the
// module is instantiated.
#include "brimlet-app.hpp"
#include "config/brimlet-config.hpp"
#include "lib/web/web-account-service.hpp"
#include "runtime/web/web-platform.hpp"

#include <emscripten/bind.h>

namespace {

void start()
{
    auto& accounts = brimlet::webAccountService(brimlet::accountServiceSettings());
    static brimlet::BrimletApp app(ui::webPlatform(), accounts);
    if (!app.attach())
        ui::logError(ui::webPlatform().console, { "brimlet-app element not found" });
}

} // namespace

EMSCRIPTEN_BINDINGS(brimlet_main) { emscripten::function("start", &start); }
