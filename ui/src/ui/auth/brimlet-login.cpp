/*
 * Renders LoginState and handles its one action, signIn: it marks the screen busy, raises the
 * request event from the clicked button, and falls back through showSignInFailure when dispatching
 * throws or when the shell reports a failed sign-in.
 */
#include "brimlet-login.hpp"

#include "auth-styles.hpp"
#include "runtime/async.hpp"
#include "runtime/markup.hpp"

namespace brimlet {

using namespace ui::markup;

namespace {

ui::Node googleMark()
{
    return svg(attr("width", "18"), attr("height", "18"), attr("viewBox", "0 0 18 18"), attr("aria-hidden", "true"),
        path(attr("fill", "#ffffff"),
            attr("d", "M17.64 9.2c0-.64-.06-1.25-.16-1.84H9v3.48h4.84a4.14 4.14 0 0 1-1.8 2.72v2.26h2.92c1.7-1.57 "
                      "2.68-3.88 2.68-6.62zM9 18c2.43 0 4.47-.8 5.96-2.18l-2.92-2.26c-.8.54-1.84.86-3.04.86-2.34 "
                      "0-4.32-1.58-5.03-3.7H.96v2.33A9 9 0 0 0 9 18zM3.97 10.72A5.4 5.4 0 0 1 3.68 9c0-.6.1-1.18.29-1.72V4.95"
                      "H.96A9 9 0 0 0 0 9c0 1.45.35 2.83.96 4.05l3.01-2.33zM9 3.58c1.32 0 2.5.45 3.44 1.35l2.58-2.58A9 9 0 0 "
                      "0 9 0 9 9 0 0 0 .96 4.95l3.01 2.33C4.68 5.16 6.66 3.58 9 3.58z")));
}

} // namespace

ui::Node BrimletLogin::render()
{
    // The alert line appears only while an error is set; signIn clears it on each new attempt.
    std::optional<ui::Node> errorLine;
    if (state_.error)
        errorLine = div(cls("auth-error"), attr("role", "alert"), *state_.error);
    return el("brimlet-login", el("style", authScreenStyles),
        div(cls("auth-screen"),
            div(cls("auth-column"),
                h1(cls("auth-heading"), "Sign up to brimlet"),
                button(cls("auth-primary"), attr("type", "button"), disabled(state_.loading),
                    on("click", [this](ui::DomEvent& e) { signIn(e.currentTarget); }),
                    googleMark(), span(state_.loading ? "Signing in..." : "Continue with Google")),
                std::move(errorLine),
                div(cls("auth-footer"),
                    div("By continuing, you agree that you have understood"),
                    div("our ", a(attr("href", "#"), on("click", [](ui::DomEvent& e) { e.preventDefault(); }), "Privacy Policy"),
                        " and ", a(attr("href", "#"), on("click", [](ui::DomEvent& e) { e.preventDefault(); }), "Terms of Use"))))));
}

void BrimletLogin::signIn(uint32_t source)
{
    // A second click that arrives before the re-render disables the button stops here.
    if (state_.loading)
        return;
    state_.loading = true;
    state_.error.reset();
    renderer_.requestUpdate();
    // An exception thrown while the event is dispatched lands here; an empty description falls
    // back to "Login failed".
    try {
        renderer_.dispatchCustomEvent(source, "brimlet-login-request", { { "provider", "google" } });
    } catch (...) {
        auto message = ui::describeException(std::current_exception());
        showSignInFailure(message.empty() ? "Login failed" : message);
    }
}

void BrimletLogin::showSignInFailure(std::string message)
{
    // Clearing loading re-enables the button so the user can try again.
    state_.loading = false;
    state_.error = std::move(message);
    renderer_.requestUpdate();
}

} // namespace brimlet
