/*
 * Tests BrimletChat's scripted onboarding conversation on a fake platform. The script runs a
 * greeting after mount, name checks and an account analysis when a handle is stored. Then comes a
 * topic choice by number, name or option button, followed by fixed replies. Workspace bundles the
 * fake, a renderer drawing the chat into a test root, the chat and its props, with helpers that
 * type and press keys as a user would. Time moves only when a test advances the fake clock, so the
 * script's delays are pinned to specific milliseconds.
 */
#include "ui/chat/brimlet-chat.hpp"

#include "runtime/fake/fake-platform.hpp"
#include "runtime/markup.hpp"

#include <gtest/gtest.h>

using namespace brimlet;

namespace {

// The M-prefixed constants hold exact expected assistant texts, and m7 and m8 build the two texts
// that embed a handle, topic or name.
const std::string M1 = "Hey there! Welcome to brimlet. I'm here to help you grow your Instagram.\n\nWhat's your name?\n\n"
                       "Examples: Richard, Sarah, Min-jun";
const std::string M2 = "Just your name please!\n\nExamples: Richard, Sarah, Min-jun";
const std::string M5 = "@maker.lab 분석 완료!\n\n**12,500** followers · **890** following\n"
                       "주요 주제: AI & Technology, Photography, Content Creation\n\n어떤 주제로 트렌드 릴스를 찾아줄까요?";
const std::string M6 = "Please select a number from 1 to 5, or type the topic name exactly.";
const std::string M9 = "I'm here to help! This feature will be connected to the AI backend soon.";
// suggested is offered after an account analysis and starter when there is no handle; their order
// fixes what the numbers 1 to 5 select.
const std::vector<std::string> suggested { "AI & Tech", "Photography", "Content Creation", "Lifestyle", "Business" };
const std::vector<std::string> starter { "Content Creation", "Photography", "Tech & AI", "Lifestyle", "Business" };

std::string m7(const std::string& handle, const std::string& topic)
{
    return "@" + handle + "의 팔로잉 중 \"" + topic + "\" 계정들을 분석 중...";
}

std::string m8(const std::string& name, const std::string& topic)
{
    return name + "님, \"" + topic + "\" 트렌드 세팅 완료!\n\n**조사 방식:**\n팔로잉 중 " + topic
        + " 계정 필터링 → 2차 팔로잉 분석 → 팔로워 대비 조회수 높은 릴스 추출\n\n\"트렌드 보여줘\"라고 말하면 바로 확인할 수 있어요!";
}

bool isDisabled(const ui::FakeNode& node)
{
    auto found = node.properties.find("disabled");
    return found != node.properties.end() && found->second == ui::PropertyValue(true);
}

struct Workspace {
    ui::FakePlatform fake;
    std::unique_ptr<ui::Renderer> renderer;
    std::unique_ptr<BrimletChat> chat;
    ChatProps props;

    // Read-only views of the chat's state; last() assumes at least one message exists.
    const ChatState& state() const { return chat->state(); }
    const ChatMessage& last() const { return state().messages.back(); }
    size_t count() const { return state().messages.size(); }
    ui::FakeNode* composer() const { return fake.dom.findByAttribute("aria-label", "Message"); }
    ui::FakeNode* sendButton() const { return fake.dom.findByText("button", "Send"); }

    // Types into the composer and presses Enter, as a person does.
    void say(const std::string& text)
    {
        fake.dom.type(composer(), text);
        pressKey("Enter");
    }
    // Dispatches a bare keydown. The shift and composing flags let tests check that Shift+Enter
    // and IME composition do not send.
    void pressKey(const std::string& key, bool shift = false, bool composing = false)
    {
        ui::DomEvent event;
        event.type = "keydown";
        event.key = key;
        event.shiftKey = shift;
        event.isComposing = composing;
        fake.dom.dispatch(composer(), event);
    }
};

// Opens a workspace; `handle` goes to local storage as onboarding leaves it.
std::unique_ptr<Workspace> mountWorkspace(const std::string& handle = "")
{
    auto workspace = std::make_unique<Workspace>();
    auto& fake = workspace->fake;
    if (!handle.empty())
        fake.storage.items["brimlet_instagram_id"] = handle;
    // The renderer mounts on the fake DOM node test-root. The view wraps the chat's output in a
    // matching root element and reads props at each render, so tests can change props and render
    // again.
    workspace->renderer = std::make_unique<ui::Renderer>(fake.clock, fake.dom, fake.console, fake.dom.mountPoint("test-root"));
    workspace->chat = std::make_unique<BrimletChat>(fake.platform(), *workspace->renderer);
    workspace->renderer->setView([w = workspace.get()] { return ui::markup::el("test-root", w->chat->render(w->props)); });
    workspace->renderer->render();
    // open() starts the script, and the greeting delay counts from here.
    workspace->chat->open();
    return workspace;
}

// Opens a workspace and waits for the greeting.
std::unique_ptr<Workspace> openWorkspace(const std::string& handle = "")
{
    auto workspace = mountWorkspace(handle);
    // 500 ms is exactly the greeting delay that GreetsAfterHalfASecond pins down.
    workspace->fake.clock.advance(500);
    return workspace;
}

// Sends `text`, then lets `ms` pass.
void sayAndWait(Workspace& workspace, const std::string& text, double ms)
{
    workspace.say(text);
    workspace.fake.clock.advance(ms);
}

std::unique_ptr<Workspace> workspaceAtTopic()
{
    auto workspace = openWorkspace("maker.lab");
    // 2500 ms covers the 2000 ms analysis and the further 500 ms before the topic question,
    // leaving the chat at AskTopic.
    sayAndWait(*workspace, "Sarah", 2500);
    return workspace;
}

} // namespace

TEST(BrimletChat, GreetsAfterHalfASecond)
{
    auto workspace = mountWorkspace();
    // One millisecond before the delay nothing is shown; the greeting lands exactly at 500 ms.
    workspace->fake.clock.advance(499);
    EXPECT_EQ(workspace->count(), 0u);
    workspace->fake.clock.advance(1);
    ASSERT_EQ(workspace->count(), 1u);
    EXPECT_EQ(workspace->last().content, M1);
    EXPECT_EQ(workspace->last().role, ChatRole::Assistant);
    EXPECT_EQ(workspace->last().id, "1767225600500");
    EXPECT_EQ(workspace->state().onboardingStep, ChatStep::AskName);
}

TEST(BrimletChat, AcceptsAndRejectsNames)
{
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        { "Min-jun", true },
        { "O'Brien", true },
        { "Mary Ann", true },
        { "  Sarah  ", true },
        { "민준", false },
        { "R2D2", false },
        { "Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxy", false }, // 51 letters
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto workspace = openWorkspace();
        // The user's message appears at once, and the reply arrives after exactly 500 ms.
        workspace->say(c.name);
        EXPECT_EQ(workspace->last().role, ChatRole::User);
        workspace->fake.clock.advance(499);
        EXPECT_EQ(workspace->last().role, ChatRole::User);
        workspace->fake.clock.advance(1);
        if (c.accepted) {
            // Only the padded case starts with a space, and the reply must use it trimmed to
            // Sarah.
            std::string trimmed = c.name[0] == ' ' ? "Sarah" : c.name;
            EXPECT_EQ(workspace->last().content,
                "Nice to meet you, " + trimmed + "! What topic would you like me to track for trending reels?");
            EXPECT_EQ(workspace->last().options, starter);
            EXPECT_EQ(workspace->state().onboardingStep, ChatStep::AskTopic);
        } else {
            EXPECT_EQ(workspace->last().content, M2);
            EXPECT_EQ(workspace->state().onboardingStep, ChatStep::AskName);
        }
    }
}

TEST(BrimletChat, NameRuleAllowsFiftyLettersAtMost)
{
    // Fifty letters is the inclusive limit; blank and empty names are refused.
    EXPECT_TRUE(chat::isAcceptableName(std::string(50, 'a')));
    EXPECT_FALSE(chat::isAcceptableName(std::string(51, 'a')));
    EXPECT_FALSE(chat::isAcceptableName("   "));
    EXPECT_FALSE(chat::isAcceptableName(""));
}

TEST(BrimletChat, BlankInputSendsNothing)
{
    auto workspace = openWorkspace();
    // Whitespace and newlines only: no user message is added and no reply follows, leaving just
    // the greeting.
    workspace->say("  \n ");
    workspace->fake.clock.advance(1000);
    EXPECT_EQ(workspace->count(), 1u);
}

TEST(BrimletChat, AnalysesTheStoredHandleOnItsSchedule)
{
    auto workspace = openWorkspace("maker.lab");
    workspace->say("Sarah");
    // Within one 16 ms frame the chat is loading and shows the typing indicator; the analysis
    // announcement follows at 300 ms.
    workspace->fake.clock.advance(16);
    EXPECT_TRUE(workspace->state().isLoading);
    EXPECT_EQ(workspace->state().onboardingStep, ChatStep::AnalyzingAccount);
    EXPECT_NE(workspace->fake.dom.findByAttribute("aria-label", "Assistant is typing"), nullptr);
    workspace->fake.clock.advance(284);
    EXPECT_EQ(workspace->last().content, "Nice to meet you, Sarah! Let me analyze @maker.lab...");

    workspace->fake.clock.advance(1700); // 2000 ms after the name
    EXPECT_FALSE(workspace->state().isLoading);
    EXPECT_FALSE(workspace->state().sending);
    EXPECT_EQ(workspace->state().onboardingStep, ChatStep::AnalyzingAccount);
    // After loading ends, the list holds the greeting, the name and the announcement; the analysis
    // result comes 500 ms later.
    EXPECT_EQ(workspace->count(), 3u);

    workspace->fake.clock.advance(499);
    EXPECT_EQ(workspace->count(), 3u);
    workspace->fake.clock.advance(1);
    EXPECT_EQ(workspace->last().content, M5);
    EXPECT_EQ(workspace->last().options, suggested);
    EXPECT_EQ(workspace->state().onboardingStep, ChatStep::AskTopic);
}

TEST(BrimletChat, TextSentBeforeTheAnalysisArrivesGetsNoReply)
{
    auto workspace = openWorkspace("maker.lab");
    // At 2100 ms the analysis has finished, but its result is still 400 ms away.
    sayAndWait(*workspace, "Sarah", 2100);
    workspace->say("hello?");
    EXPECT_EQ(workspace->last().content, "hello?");
    workspace->fake.clock.advance(400);
    EXPECT_EQ(workspace->last().content, M5);
    // No reply to the interim text arrives, even 2 s later.
    workspace->fake.clock.advance(2000);
    EXPECT_EQ(workspace->last().content, M5);
}

TEST(BrimletChat, ChoosesTopicsByNumberOrName)
{
    // A leading number in range selects by position, even with trailing words. Otherwise the text
    // must equal a topic, ignoring case. Out-of-range numbers and unknown words get M6.
    const struct {
        const char* input;
        const char* topic; // nullptr: not understood
    } cases[] = {
        { "2", "Photography" },
        { "2 please", "Photography" },
        { "photography", "Photography" },
        { "ai & tech", "AI & Tech" },
        { "5", "Business" },
        { "6", nullptr },
        { "0", nullptr },
        { "-1", nullptr },
        { "sports", nullptr },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto workspace = workspaceAtTopic();
        workspace->say(c.input);
        if (!c.topic) {
            workspace->fake.clock.advance(500);
            EXPECT_EQ(workspace->last().content, M6);
            EXPECT_EQ(workspace->state().onboardingStep, ChatStep::AskTopic);
            continue;
        }
        // A valid choice moves to FetchingTrends at once, before any time passes.
        EXPECT_EQ(workspace->state().onboardingStep, ChatStep::FetchingTrends);
        workspace->fake.clock.advance(300);
        EXPECT_EQ(workspace->last().content, m7("maker.lab", c.topic));
        // Loading ends 2500 ms after the choice with the fetching text still last; the summary
        // follows 500 ms later.
        workspace->fake.clock.advance(2200);
        EXPECT_EQ(workspace->state().onboardingStep, ChatStep::Complete);
        EXPECT_FALSE(workspace->state().isLoading);
        EXPECT_EQ(workspace->last().content, m7("maker.lab", c.topic));
        workspace->fake.clock.advance(500);
        EXPECT_EQ(workspace->last().content, m8("Sarah", c.topic));
        EXPECT_EQ(workspace->state().onboardingData.selectedTopic, c.topic);
    }
}

TEST(BrimletChat, OptionButtonsChooseTheirTopic)
{
    auto workspace = workspaceAtTopic();
    // One frame lets the option buttons render before the click.
    workspace->fake.clock.advance(16);
    // The clicked option is echoed as a user message with its number prefix.
    workspace->fake.dom.click(workspace->fake.dom.findByText("button", "3. Content Creation"));
    EXPECT_EQ(workspace->last().role, ChatRole::User);
    EXPECT_EQ(workspace->last().content, "3. Content Creation");
    workspace->fake.clock.advance(300);
    EXPECT_EQ(workspace->last().content, m7("maker.lab", "Content Creation"));
    workspace->fake.clock.advance(16);
    auto* option = workspace->fake.dom.findByText("button", "1. AI & Tech");
    // While fetching, the option buttons are disabled.
    EXPECT_TRUE(isDisabled(*option));
}

TEST(BrimletChat, WithoutAHandleTheStarterTopicsCanBeTypedOrPressed)
{
    auto workspace = openWorkspace();
    sayAndWait(*workspace, "Sarah", 500);
    workspace->say("3");
    workspace->fake.clock.advance(300);
    // Without a handle the fetching text uses "your" in place of a handle, and starter numbering
    // applies, so 3 is Tech & AI.
    EXPECT_EQ(workspace->last().content, m7("your", "Tech & AI"));
    workspace->fake.clock.advance(2700);
    EXPECT_EQ(workspace->last().content, m8("Sarah", "Tech & AI"));
}

TEST(BrimletChat, AfterCompletionEveryMessageGetsTheFixedReply)
{
    auto workspace = workspaceAtTopic();
    sayAndWait(*workspace, "2", 3000);
    ASSERT_EQ(workspace->state().onboardingStep, ChatStep::Complete);
    workspace->say("show me trends");
    workspace->fake.clock.advance(400);
    workspace->say("and one more");
    // Each fixed reply comes 1000 ms after its own message and is appended at the end. So the
    // first reply lands after the second message, and the second reply lands at 1400 ms.
    workspace->fake.clock.advance(599);
    EXPECT_EQ(workspace->last().content, "and one more");
    workspace->fake.clock.advance(1);
    EXPECT_EQ(workspace->last().content, M9);
    EXPECT_EQ(workspace->state().messages[workspace->count() - 2].content, "and one more");
    workspace->fake.clock.advance(400);
    EXPECT_EQ(workspace->last().content, M9);
    EXPECT_EQ(workspace->state().messages[workspace->count() - 2].content, M9);

    // An option pressed after completion runs the search again.
    workspace->fake.clock.advance(16);
    workspace->fake.dom.click(workspace->fake.dom.findByText("button", "4. Lifestyle"));
    workspace->fake.clock.advance(3000);
    EXPECT_EQ(workspace->last().content, m8("Sarah", "Lifestyle"));
}

TEST(BrimletChat, ComposerKeysAndPlaceholders)
{
    auto workspace = openWorkspace();
    workspace->fake.clock.advance(16);
    EXPECT_EQ(workspace->composer()->attribute("placeholder"), "이름을 입력하세요...");
    // The send button stays disabled while the composer is empty.
    EXPECT_TRUE(isDisabled(*workspace->sendButton()));

    workspace->fake.dom.type(workspace->composer(), "Sarah");
    workspace->fake.clock.advance(16);
    EXPECT_FALSE(isDisabled(*workspace->sendButton()));
    // Shift+Enter and Enter during composition must not send.
    workspace->pressKey("Enter", true);
    workspace->pressKey("Enter", false, true);
    EXPECT_EQ(workspace->count(), 1u);

    ui::DomEvent composition;
    composition.type = "compositionstart";
    // Between compositionstart and compositionend a plain Enter is ignored too.
    workspace->fake.dom.dispatch(workspace->composer(), composition);
    workspace->pressKey("Enter");
    EXPECT_EQ(workspace->count(), 1u);
    composition.type = "compositionend";
    workspace->fake.dom.dispatch(workspace->composer(), composition);

    workspace->pressKey("Enter");
    EXPECT_EQ(workspace->count(), 2u);
    // Sending clears the stored input value.
    EXPECT_EQ(workspace->state().inputValue, "");
    workspace->fake.clock.advance(500);
    // After the reply, one more frame is needed before the placeholder changes for the topic step.
    workspace->fake.clock.advance(16);
    EXPECT_EQ(workspace->composer()->attribute("placeholder"), "숫자 (1-5) 입력...");
}

TEST(BrimletChat, ComposerIsDisabledWhileTheAssistantWorks)
{
    auto workspace = openWorkspace("maker.lab");
    workspace->say("Sarah");
    workspace->fake.clock.advance(16);
    // While the assistant works, the composer is disabled and shows a general placeholder; typed
    // text and Enter add no message.
    EXPECT_TRUE(isDisabled(*workspace->composer()));
    EXPECT_EQ(workspace->composer()->attribute("placeholder"), "메시지 입력...");
    workspace->fake.dom.type(workspace->composer(), "ignored");
    workspace->pressKey("Enter");
    EXPECT_EQ(workspace->last().content, "Sarah");
}

TEST(BrimletChat, ScrollsToTheBottomFiftyMillisecondsAfterEachMessage)
{
    auto workspace = openWorkspace();
    auto scrolls = [&] {
        auto& effects = workspace->fake.dom.effects();
        return std::count_if(effects.begin(), effects.end(), [](auto& effect) { return effect.kind == "scrollTo"; });
    };
    auto before = scrolls();
    // No scroll has happened 49 ms after the greeting, and within the next 20 ms exactly one
    // scrollTo is recorded, aimed at the log list.
    workspace->fake.clock.advance(49);
    EXPECT_EQ(scrolls(), before);
    workspace->fake.clock.advance(20);
    EXPECT_EQ(scrolls(), before + 1);
    auto* list = workspace->fake.dom.findByAttribute("role", "log");
    EXPECT_EQ(workspace->fake.dom.effects().back().id, list->id);
}

TEST(BrimletChat, SidebarShowsTheUserUntilTheyGiveTheirName)
{
    auto workspace = openWorkspace();
    // Props are read at render time, so setting userName and calling render updates the sidebar.
    workspace->props.userName = "Jamie Lee";
    workspace->renderer->render();
    auto* user = workspace->fake.dom.findByAttribute("class", "chat-user");
    // The text joins the avatar initial and the name. Once the user gives a name in the chat, that
    // name replaces the prop, and its initial is upper-cased.
    EXPECT_EQ(user->textContent(), "UJamie Lee");
    sayAndWait(*workspace, "sarah", 500);
    user = workspace->fake.dom.findByAttribute("class", "chat-user");
    EXPECT_EQ(user->textContent(), "Ssarah");
}

TEST(BrimletChat, ClosingStopsTheScript)
{
    auto workspace = openWorkspace("maker.lab");
    workspace->say("Sarah");
    // close() stops the pending replies, so nothing follows the user's name even after 5 s.
    workspace->chat->close();
    workspace->fake.clock.advance(5000);
    EXPECT_EQ(workspace->last().content, "Sarah");
}
