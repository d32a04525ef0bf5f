#include "app.hpp"

#include "runtime/markup.hpp"

namespace quorvane {

using namespace ui::markup;

QuorvaneApp::QuorvaneApp(ui::Platform platform) : platform_(platform) { }

bool QuorvaneApp::attach()
{
    uint32_t mount = platform_.dom.mountPoint("quorvane-app");
    if (!mount)
        return false;
    renderer_ = std::make_unique<ui::Renderer>(platform_.clock, platform_.dom, platform_.console, mount);
    renderer_->setView([this] { return render(); });
    renderer_->render();
    return true;
}

ui::Node QuorvaneApp::render()
{
    return el("quorvane-app", div(cls("shell"), header(cls("topbar"), div(cls("brand-title"), "Quorvane Control"))));
}

} // namespace quorvane
