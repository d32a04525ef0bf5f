/*
 * Runs the chat screen's scripted onboarding: each sent message or option press is routed by the
 * current ChatStep to a handler that updates ChatState and schedules assistant replies as clock
 * timeouts kept in timers_. Waits inside handlers are tasks resolved by those same timeouts, so
 * close(), which the destructor also runs, cancels every pending reply. Each change requests a
 * render, and render() rebuilds the view with callbacks bound to this object.
 */
#include "brimlet-chat.hpp"

#include "brimlet-chat-view.hpp"
#include "runtime/js-number.hpp"
#include "runtime/js-number.hpp"

namespace brimlet {

namespace {

// Delays in milliseconds; with a known handle, for example, the analyzing note appears at +300,
// the analysis ends at +2000 and its result shows at +2500.
constexpr double greetingDelayMs = 500;
constexpr double replyDelayMs = 500;
constexpr double quickReplyDelayMs = 300;
constexpr double freeChatDelayMs = 1000;
constexpr double analysisMs = 2000;
constexpr double trendSearchMs = 2500;
constexpr double scrollDelayMs = 50;

} // namespace

BrimletChat::BrimletChat(ui::Platform platform, ui::Renderer& renderer)
    : platform_(platform)
    , renderer_(renderer)
{
}

BrimletChat::~BrimletChat() { close(); }

void BrimletChat::open()
{
    sendAssistant(greetingDelayMs, chat::greetingMessage());
}

void BrimletChat::close()
{
    for (auto id : timers_)
        platform_.clock.clearTimeout(id);
    timers_.clear();
}

ui::Node BrimletChat::render(const ChatProps& props)
{
    // props_ is kept for handlers that run later and read userName and instagramHandle from it.
    props_ = props;
    ChatViewCallbacks callbacks {
        [this](ui::DomEvent& e) { setInput(e.value); },
        [this](ui::DomEvent& e) {
            if (e.key != "Enter" || e.shiftKey)
                return;
            // Plain Enter never inserts a newline, even when it then does not send; Shift+Enter
            // keeps the default.
            e.preventDefault();
            // Enter also confirms an IME composition; that must not send.
            if (e.isComposing || composing_)
                return;
            send();
        },
        [this](ui::DomEvent& e) { composing_ = e.type == "compositionstart"; },
        [this] { send(); },
        [this](size_t position, const std::string& option) { pressOption(position, option); },
        [this](uint32_t source) { requestNewChat(source); },
    };
    return renderChatView(state_, props_, callbacks);
}

void BrimletChat::setInput(std::string text)
{
    state_.inputValue = std::move(text);
    renderer_.requestUpdate();
}

void BrimletChat::send()
{
    // Trimming happens here, so the user's bubble and the handlers both see the text without
    // surrounding white space.
    auto text = ui::jsTrim(state_.inputValue);
    if (text.empty() || state_.sending || state_.isLoading)
        return;
    // sending stays set until handleText finishes, which for a name with a handle is after the
    // analysis wait.
    state_.sending = true;
    state_.inputValue.clear();
    append(ChatRole::User, text);
    // Eager: runs up to its first wait now, and on from its timers.
    auto handling = handleText(std::move(text));
}

ui::Task<void> BrimletChat::handleText(std::string text)
{
    switch (state_.onboardingStep) {
    case ChatStep::AskName:
        co_await handleName(std::move(text));
        break;
    case ChatStep::AskTopic:
        co_await handleTopic(std::move(text));
        break;
    case ChatStep::Complete:
        sendAssistant(freeChatDelayMs, chat::freeChatReply());
        break;
    // Text arriving in these steps is shown but gets no reply.
    case ChatStep::AnalyzingAccount:
    case ChatStep::FetchingTrends:
        break;
    }
    state_.sending = false;
    renderer_.requestUpdate();
}

ui::Task<void> BrimletChat::handleName(std::string text)
{
    if (!chat::isAcceptableName(text)) {
        sendAssistant(replyDelayMs, chat::nameRejectedMessage());
        co_return;
    }
    auto name = ui::jsTrim(text);
    state_.onboardingData.name = name;
    // A handle in platform storage wins over the shell's instagramHandle; with neither, the
    // analysis is skipped and the starter topics are offered.
    auto handle = platform_.storage.getItem(instagramIdStorageKey).value_or("");
    if (handle.empty())
        handle = props_.instagramHandle;
    if (handle.empty()) {
        state_.onboardingStep = ChatStep::AskTopic;
        sendAssistant(replyDelayMs, chat::askTopicMessage(name), chat::starterTopics());
        co_return;
    }
    state_.onboardingData.instagramHandle = handle;
    state_.onboardingStep = ChatStep::AnalyzingAccount;
    state_.isLoading = true;
    sendAssistant(quickReplyDelayMs, chat::analyzingMessage(name, handle));
    co_await wait(analysisMs);
    auto analysis = chat::simulatedAnalysis(handle);
    state_.onboardingData.accountAnalysis = analysis;
    state_.isLoading = false;
    renderer_.requestUpdate();
    // The step moves to AskTopic only when the analysis message appears, so its options and the
    // topic step arrive together.
    later(replyDelayMs, [this, analysis] {
        append(ChatRole::Assistant,
            chat::analysisMessage(analysis, groupedNumber(analysis.followers), groupedNumber(analysis.following)),
            analysis.suggestedTopics);
        state_.onboardingStep = ChatStep::AskTopic;
    });
}

ui::Task<void> BrimletChat::handleTopic(std::string text)
{
    // Without an analysis the topics on offer are the starter list, whose
    // buttons the user may also answer by typing.
    auto& analysis = state_.onboardingData.accountAnalysis;
    auto topic = chat::matchTopic(text, analysis ? analysis->suggestedTopics : chat::starterTopics());
    if (!topic) {
        sendAssistant(replyDelayMs, chat::topicNotFoundMessage());
        co_return;
    }
    co_await chooseTopic(*topic);
}

void BrimletChat::pressOption(size_t position, const std::string& option)
{
    // Option presses bypass the sending flag and the composer, so only isLoading blocks them; the
    // echo reads like "2. Photography".
    if (state_.isLoading)
        return;
    append(ChatRole::User, std::to_string(position) + ". " + option);
    auto choosing = chooseTopic(option);
}

ui::Task<void> BrimletChat::chooseTopic(std::string topic)
{
    state_.onboardingData.selectedTopic = topic;
    state_.onboardingStep = ChatStep::FetchingTrends;
    state_.isLoading = true;
    sendAssistant(quickReplyDelayMs, chat::searchingTrendsMessage(state_.onboardingData.instagramHandle.value_or("your"), topic));
    co_await wait(trendSearchMs);
    state_.isLoading = false;
    state_.onboardingStep = ChatStep::Complete;
    renderer_.requestUpdate();
    auto name = state_.onboardingData.name.value_or(props_.userName);
    sendAssistant(replyDelayMs, chat::trendsReadyMessage(name, topic));
}

// Raises "brimlet-new-chat" with no detail from the clicked button's node, leaving the response to
// listeners above it.
void BrimletChat::requestNewChat(uint32_t source) { renderer_.dispatchCustomEvent(source, "brimlet-new-chat", nullptr); }

void BrimletChat::later(double delayMs, std::function<void()> action)
{
    // The id lives in a shared cell because setTimeout returns it only after the callback is
    // built; by the time the callback runs, the cell holds it.
    auto id = std::make_shared<ui::CallbackId>(0);
    *id = platform_.clock.setTimeout(delayMs, [this, id, action = std::move(action)] {
        // The timer drops its own id before acting, so the action can schedule further timers and
        // timers_ holds only pending ones for close() to clear.
        timers_.erase(*id);
        action();
    });
    timers_.insert(*id);
}

ui::Task<void> BrimletChat::wait(double delayMs)
{
    return ui::Task<void>::fromCallback([&](ui::Resolver<void> resolver) { later(delayMs, [resolver] { resolver.resolve(); }); });
}

void BrimletChat::append(ChatRole role, std::string content, std::vector<std::string> options)
{
    double now = platform_.clock.now();
    // The message id is the current clock reading as text, and the same reading is its timestamp.
    state_.messages.push_back({ ui::numberToString(now), role, std::move(content), now, std::move(options) });
    renderer_.requestUpdate();
    // The scroll waits 50 ms so the row from the requested update is on screen first.
    later(scrollDelayMs, [this] { renderer_.scrollToBottom("messages"); });
}

void BrimletChat::sendAssistant(double delayMs, std::string content, std::vector<std::string> options)
{
    later(delayMs, [this, content = std::move(content), options = std::move(options)]() mutable {
        append(ChatRole::Assistant, std::move(content), std::move(options));
    });
}

std::string BrimletChat::groupedNumber(double value)
{
    // An empty locale string and empty options leave the locale and grouping to the platform's
    // number formatter.
    return platform_.intl.formatNumber(value, "", ui::Json::object());
}

} // namespace brimlet
