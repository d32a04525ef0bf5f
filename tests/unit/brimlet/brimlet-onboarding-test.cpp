/*
 * Tests the onboarding screen's handle step through the fake platform. handleStep builds a
 * renderer whose view wraps the onboarding's render output, clicks Get Started and runs one frame
 * so the handle field is mounted. Each test then types into that field or presses Enter, advances
 * frames, and reads the onboarding state, the DOM, recorded focus effects and the custom events
 * raised on the fake DOM.
 */
#include "ui/auth/brimlet-onboarding.hpp"

#include "runtime/fake/fake-platform.hpp"
#include "runtime/markup.hpp"

#include <gtest/gtest.h>

using namespace brimlet;

namespace {

// Kept behind a unique_ptr, so the address the view lambda captures stays fixed after handleStep
// returns it.
struct Screen {
    ui::FakePlatform fake;
    std::unique_ptr<ui::Renderer> renderer;
    std::unique_ptr<BrimletOnboarding> onboarding;

    // Looked up again on each call, so it reflects the field as last rendered; null before the
    // handle step is shown.
    ui::FakeNode* handleField() const { return fake.dom.findByAttribute("placeholder", "username"); }
    // Advances the fake clock by 16 ms so pending frame work runs before the test reads the DOM.
    void frame() { fake.clock.advance(16); }
    // The Enter keydown is dispatched at the handle field itself, not at a button.
    void pressEnter()
    {
        ui::DomEvent event;
        event.type = "keydown";
        event.key = "Enter";
        fake.dom.dispatch(handleField(), event);
    }
};

// The onboarding screen on its handle step.
std::unique_ptr<Screen> handleStep()
{
    auto screen = std::make_unique<Screen>();
    auto& fake = screen->fake;
    screen->renderer = std::make_unique<ui::Renderer>(fake.clock, fake.dom, fake.console, fake.dom.mountPoint("test-root"));
    screen->onboarding = std::make_unique<BrimletOnboarding>(*screen->renderer);
    // The view is re-evaluated on each render and reaches the onboarding through the raw Screen
    // pointer.
    screen->renderer->setView([s = screen.get()] { return ui::markup::el("test-root", s->onboarding->render()); });
    screen->renderer->render();
    // The click moves to the handle step; the frame lets that change render before tests look for
    // the field.
    fake.dom.click(fake.dom.findByText("button", "Get Started"));
    screen->frame();
    return screen;
}

} // namespace

TEST(BrimletOnboarding, CleansTheHandle)
{
    // The cases show one leading @ is removed before whitespace is trimmed: "@@maker" keeps its
    // second @, " @maker" keeps its @ because a space comes first, and "@ maker" ends as "maker".
    const struct {
        const char* typed;
        const char* handle;
    } cases[] = {
        { "@maker", "maker" },
        { "@@maker", "@maker" },
        { " @maker", "@maker" },
        { "maker ", "maker" },
        { "@ maker", "maker" },
        { "@", "" },
    };
    // Each case gets a fresh screen so earlier input cannot carry over, and checks both the free
    // function and the live field, whose value is rewritten to the cleaned handle.
    for (auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(cleanHandle(c.typed), c.handle);
        auto screen = handleStep();
        screen->fake.dom.type(screen->handleField(), c.typed);
        screen->frame();
        EXPECT_EQ(screen->onboarding->state().instagramId, c.handle);
        EXPECT_EQ(screen->handleField()->stringProperty("value"), c.handle);
    }
}

TEST(BrimletOnboarding, FocusesTheHandleField)
{
    auto screen = handleStep();
    auto& effects = screen->fake.dom.effects();
    ASSERT_FALSE(effects.empty());
    // Reaching the handle step leaves focus on the handle field as the newest recorded effect.
    EXPECT_EQ(effects.back().kind, "focus");
    EXPECT_EQ(effects.back().id, screen->handleField()->id);
}

// Enter on an empty field raises no custom event but shows an alert, and typing a single character
// removes that alert.
TEST(BrimletOnboarding, AnEmptyHandleShowsAnErrorAndRaisesNothing)
{
    auto screen = handleStep();
    screen->pressEnter();
    screen->frame();
    EXPECT_TRUE(screen->fake.dom.customEvents.empty());
    auto* error = screen->fake.dom.findByAttribute("role", "alert");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->textContent(), "Please enter your Instagram username");

    screen->fake.dom.type(screen->handleField(), "m");
    screen->frame();
    EXPECT_EQ(screen->fake.dom.findByAttribute("role", "alert"), nullptr);
}

TEST(BrimletOnboarding, AValidHandleRaisesCompletionOnceThenGoToChat)
{
    auto screen = handleStep();
    screen->fake.dom.type(screen->handleField(), "@maker");
    screen->pressEnter();
    using Event = std::pair<std::string, std::string>;
    // Both events are already present before any frame runs: completion carries the cleaned handle
    // as JSON, and goto-chat carries "null".
    EXPECT_EQ(screen->fake.dom.customEvents,
        (std::vector<Event> { { "brimlet-onboarding-complete", R"({"instagramId":"maker"})" }, { "brimlet-goto-chat", "null" } }));
    screen->frame();
    EXPECT_EQ(screen->onboarding->state().step, OnboardingStep::Complete);
    EXPECT_NE(screen->fake.dom.findByText("p", "Ready to grow @maker"), nullptr);

    screen->fake.dom.click(screen->fake.dom.findByText("button", "Open chat"));
    // Open chat adds a second goto-chat, making three events in total.
    EXPECT_EQ(screen->fake.dom.customEvents.size(), 3u);
    EXPECT_EQ(screen->fake.dom.customEvents.back().first, "brimlet-goto-chat");
}
