/*
 * Runs the onboarding screen as a three-step state machine: render picks the view for state_.step,
 * and continueStep advances it. Every step's button and Enter in the handle field reach
 * continueStep. The handle field writes through handleInput, which stores the cleaned handle and
 * clears any error, and the field's value is bound back to that stored handle. Finishing the
 * handle step raises the completion and chat events on the element that triggered it.
 */
#include "brimlet-onboarding.hpp"

#include "auth-styles.hpp"
#include "runtime/js-number.hpp"
#include "runtime/markup.hpp"

namespace brimlet {

using namespace ui::markup;

namespace {

ui::Node feature(const char* icon, const char* text)
{
    return div(cls("auth-feature"), span(cls("auth-feature-icon"), attr("aria-hidden", "true"), icon), span(text));
}

ui::Node checkMark()
{
    return svg(attr("width", "26"), attr("height", "26"), attr("viewBox", "0 0 24 24"), attr("aria-hidden", "true"),
        path(attr("d", "M5 12.5l4.5 4.5L19 7.5"), attr("fill", "none"), attr("stroke", "#ffffff"),
            attr("stroke-width", "2.5"), attr("stroke-linecap", "round"), attr("stroke-linejoin", "round")));
}

} // namespace

// Example: "@ alice " drops the '@' and trims to "alice", while " @alice" keeps its '@' because
// the blank comes first, giving "@alice".
std::string cleanHandle(std::string_view typed)
{
    if (typed.starts_with('@'))
        typed.remove_prefix(1);
    return ui::jsTrim(typed);
}

ui::Node BrimletOnboarding::render()
{
    ui::Node content;
    switch (state_.step) {
    case OnboardingStep::Welcome:
        content = renderWelcome();
        break;
    case OnboardingStep::Instagram:
        content = renderInstagram();
        break;
    case OnboardingStep::Complete:
        content = renderComplete();
        break;
    }
    return el("brimlet-onboarding", el("style", authScreenStyles), div(cls("auth-screen"), std::move(content)));
}

ui::Node BrimletOnboarding::renderWelcome()
{
    return div(cls("auth-column"), key("welcome"),
        h1(cls("auth-heading"), "Welcome to brimlet"),
        p(cls("auth-subline"), "AI-powered Instagram growth assistant for creators"),
        div(cls("auth-features"),
            feature("📊", "Daily TOP 2 Reels report"),
            feature("🔍", "Similar account discovery"),
            feature("💬", "AI chat for growth strategies")),
        button(cls("auth-primary"), attr("type", "button"),
            on("click", [this](ui::DomEvent& e) { continueStep(e.currentTarget); }), "Get Started"));
}

ui::Node BrimletOnboarding::renderInstagram()
{
    std::optional<ui::Node> errorLine;
    if (state_.error)
        errorLine = div(cls("auth-error"), attr("role", "alert"), *state_.error);
    // The input shows state_.instagramId, so after typing "@bob" the field re-renders as "bob".
    return div(cls("auth-column"), key("instagram"),
        h1(cls("auth-heading"), "Set up your account"),
        p(cls("auth-subline"), "Enter the Instagram account you want to grow"),
        label(cls("handle-field"),
            span(cls("handle-prefix"), "@"),
            input(cls("handle-input"), ref("handle"), attr("type", "text"), attr("placeholder", "username"),
                attr("autocomplete", "off"), attr("spellcheck", "false"), attr("aria-label", "Instagram username"),
                value(state_.instagramId),
                on("input", [this](ui::DomEvent& e) { handleInput(e.value); }),
                on("keydown", [this](ui::DomEvent& e) {
                    // Enter while an input method is still composing confirms the composition, so
                    // it must not submit the step.
                    if (e.key != "Enter" || e.isComposing)
                        return;
                    e.preventDefault();
                    continueStep(e.currentTarget);
                }))),
        std::move(errorLine),
        p(cls("auth-helper"), "We'll analyze your niche and find similar creators to learn from."),
        button(cls("auth-primary"), attr("type", "button"), disabled(state_.loading),
            on("click", [this](ui::DomEvent& e) { continueStep(e.currentTarget); }),
            state_.loading ? "Setting up..." : "Continue"));
}

ui::Node BrimletOnboarding::renderComplete()
{
    return div(cls("auth-column"), key("complete"),
        div(cls("done-badge"), checkMark()),
        h1(cls("auth-heading"), "You're all set"),
        p(cls("auth-subline"), "Ready to grow @" + state_.instagramId),
        button(cls("auth-primary"), attr("type", "button"),
            on("click", [this](ui::DomEvent& e) { continueStep(e.currentTarget); }), "Open chat"));
}

void BrimletOnboarding::handleInput(const std::string& typed)
{
    state_.instagramId = cleanHandle(typed);
    // Any edit hides the previous validation error.
    state_.error.reset();
    renderer_.requestUpdate();
}

void BrimletOnboarding::continueStep(uint32_t source)
{
    switch (state_.step) {
    case OnboardingStep::Welcome:
        state_.step = OnboardingStep::Instagram;
        // Focus is requested for the "handle" ref, which only the Instagram step renders.
        renderer_.focus("handle");
        renderer_.requestUpdate();
        return;
    case OnboardingStep::Instagram:
        // The stored handle is already cleaned, so typing "@" alone or only blanks counts as empty
        // and shows the error.
        if (state_.instagramId.empty()) {
            state_.error = "Please enter your Instagram username";
            renderer_.requestUpdate();
            return;
        }
        state_.loading = true;
        state_.error.reset();
        // The completion event goes out before the step changes and carries the cleaned handle.
        renderer_.dispatchCustomEvent(source, "brimlet-onboarding-complete", { { "instagramId", state_.instagramId } });
        state_.step = OnboardingStep::Complete;
        state_.loading = false;
        renderer_.requestUpdate();
        // The app shell answers this event by switching to its chat view at once, so the Complete
        // step is only seen where nothing handles it; that step's button raises the same event
        // again.
        renderer_.dispatchCustomEvent(source, "brimlet-goto-chat", nullptr);
        return;
    case OnboardingStep::Complete:
        renderer_.dispatchCustomEvent(source, "brimlet-goto-chat", nullptr);
        return;
    }
}

} // namespace brimlet
