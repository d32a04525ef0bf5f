#pragma once
// The console's root element, <quorvane-app>.
#include "runtime/platform.hpp"
#include "runtime/renderer.hpp"

#include <memory>

namespace quorvane {

class QuorvaneApp {
public:
    explicit QuorvaneApp(ui::Platform platform);
    bool attach();

private:
    ui::Node render();

    ui::Platform platform_;
    std::unique_ptr<ui::Renderer> renderer_;
};

} // namespace quorvane
