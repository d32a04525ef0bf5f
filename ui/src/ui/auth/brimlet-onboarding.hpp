#pragma once
// The onboarding screen: a welcome, the Instagram handle, and a short
// completion step. It raises `brimlet-onboarding-complete` with the cleaned
// handle and then `brimlet-goto-chat`; the application shell stores the
// handle and shows the chat.
#include "runtime/node.hpp"
#include "runtime/renderer.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace brimlet {

enum class OnboardingStep { Welcome, Instagram, Complete };

struct OnboardingState {
    OnboardingStep step = OnboardingStep::Welcome;
    std::string instagramId;
    bool loading = false;
    std::optional<std::string> error;
};

// The handle as typed, without one "@" when it is the very first character,
// then trimmed.
std::string cleanHandle(std::string_view typed);

class BrimletOnboarding {
public:
    explicit BrimletOnboarding(ui::Renderer& renderer) : renderer_(renderer) { }

    ui::Node render();
    const OnboardingState& state() const { return state_; }

private:
    void handleInput(const std::string& typed);
    // The button of the current step, or Enter in the handle field.
    void continueStep(uint32_t source);
    ui::Node renderWelcome();
    ui::Node renderInstagram();
    ui::Node renderComplete();

    ui::Renderer& renderer_;
    OnboardingState state_;
};

} // namespace brimlet
