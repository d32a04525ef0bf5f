#pragma once
// The product's root element: owns the screen state and renders the screen
// of the current view into <brimlet-app>.
#include "runtime/platform.hpp"
#include "runtime/renderer.hpp"

#include <memory>

namespace brimlet {

enum class View { Loading, Login, Onboarding, Chat };

class BrimletApp {
public:
    explicit BrimletApp(ui::Platform platform);

    // Mounts into the document's <brimlet-app>; false when it is missing.
    bool attach();

    View view() const { return view_; }

private:
    ui::Node render();

    ui::Platform platform_;
    std::unique_ptr<ui::Renderer> renderer_;
    View view_ = View::Loading;
};

} // namespace brimlet
