#pragma once
// The console's root element, <quorvane-app>: owns the state record and the
// gateway client, and redraws whenever the record changes.
#include "app-state.hpp"
#include "runtime/platform.hpp"
#include "runtime/renderer.hpp"

#include <functional>
#include <memory>

namespace quorvane {

class QuorvaneApp {
public:
    // Reads the settings, the onboarding flag and the stored locale.
    explicit QuorvaneApp(ui::Platform platform);
    ~QuorvaneApp();
    QuorvaneApp(const QuorvaneApp&) = delete;
    QuorvaneApp& operator=(const QuorvaneApp&) = delete;

    // Mounts into the document and starts: URL intake, theme, history,
    // connect, polls. False when the document has no <quorvane-app>.
    bool attach();
    void detach();

    AppState& state() { return *state_; }

private:
    ui::Node render();

    ui::Platform platform_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<ui::Renderer> renderer_;
    std::function<void()> unsubscribeLocale_;
};

} // namespace quorvane
