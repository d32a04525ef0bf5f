#include "brimlet-app.hpp"

#include "brimlet-loading-view.hpp"
#include "runtime/markup.hpp"

namespace brimlet {

using namespace ui::markup;

BrimletApp::BrimletApp(ui::Platform platform) : platform_(platform) { }

bool BrimletApp::attach()
{
    uint32_t mount = platform_.dom.mountPoint("brimlet-app");
    if (!mount)
        return false;
    renderer_ = std::make_unique<ui::Renderer>(platform_.clock, platform_.dom, platform_.console, mount);
    renderer_->setView([this] { return render(); });
    renderer_->render();
    return true;
}

ui::Node BrimletApp::render()
{
    return el("brimlet-app", renderLoadingView());
}

} // namespace brimlet
