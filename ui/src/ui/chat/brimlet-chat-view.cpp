/*
 * Turns the chat state into markup: a sidebar with the new-chat button and the user, a log with
 * one row per message plus a typing row while loading, and a composer that grows with its text.
 * Every handler only forwards to the ChatViewCallbacks that BrimletChat supplies, so all state
 * changes happen there and the tree is rebuilt from ChatState on each render. The stylesheet
 * travels inside the tree.
 */
#include "brimlet-chat-view.hpp"

#include "runtime/js-number.hpp"
#include "runtime/markup.hpp"

#include <cctype>

namespace brimlet {

using namespace ui::markup;

namespace {

// The composer grows through .chat-grow: a hidden ::after copy of data-value shares one grid cell
// with the textarea, so the cell, capped at 120px, takes the height of the text and the textarea
// fills it.
constexpr const char* chatStyles = R"css(
brimlet-chat { display: block; }
.chat-shell { display: flex; height: 100vh; background: #f7f6f3; color: #1a1a1a; }
.chat-sidebar {
  width: 240px; min-width: 240px; flex-shrink: 0; display: flex; flex-direction: column;
  border-right: 1px solid rgba(0, 0, 0, 0.06); background: #efeee9;
}
.chat-sidebar-header { display: flex; align-items: center; justify-content: space-between; padding: 16px 14px 12px 18px; }
.chat-wordmark { font-family: Georgia, "Times New Roman", serif; font-size: 16px; color: #1a1a1a; }
.chat-new {
  width: 26px; height: 26px; border-radius: 6px; border: 1px solid rgba(0, 0, 0, 0.12); background: #ffffff;
  color: #1a1a1a; font-size: 16px; line-height: 1; cursor: pointer; display: flex; align-items: center; justify-content: center;
}
.chat-new:hover { background: #f0f0f0; }
.chat-history { flex: 1; overflow-y: auto; padding: 4px 8px; }
.chat-history-entry { padding: 8px 10px; border-radius: 6px; }
.chat-history-entry.active { background: rgba(0, 0, 0, 0.06); }
.chat-history-title { font-size: 13px; }
.chat-history-preview { font-size: 12px; color: #888; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.chat-user { display: flex; align-items: center; gap: 10px; padding: 14px 18px; border-top: 1px solid rgba(0, 0, 0, 0.06); font-size: 13px; }
.chat-avatar {
  width: 28px; height: 28px; min-width: 28px; border-radius: 50%; display: flex; align-items: center; justify-content: center;
  font-size: 12px; font-weight: 600; background: #1a1a1a; color: #ffffff;
}
.chat-avatar.assistant { background: #ffffff; color: #1a1a1a; border: 1px solid rgba(0, 0, 0, 0.1); font-family: Georgia, serif; }
.chat-main { flex: 1; min-width: 0; display: flex; flex-direction: column; }
.chat-messages { flex: 1; overflow-y: auto; padding: 32px; }
.chat-row { display: flex; gap: 12px; align-items: flex-start; max-width: 640px; margin: 0 auto 18px; }
.chat-row.user { flex-direction: row-reverse; }
.chat-body { display: flex; flex-direction: column; gap: 8px; max-width: calc(100% - 40px); }
.chat-row.user .chat-body { align-items: flex-end; }
.chat-bubble { padding: 10px 14px; border-radius: 14px; font-size: 14px; line-height: 1.55; white-space: pre-wrap; overflow-wrap: anywhere; }
.chat-row.assistant .chat-bubble { background: rgba(255, 255, 255, 0.7); border: 1px solid rgba(0, 0, 0, 0.06); }
.chat-row.user .chat-bubble { background: #1a1a1a; color: #ffffff; }
.chat-options { display: flex; flex-direction: column; gap: 6px; align-items: flex-start; }
.chat-option {
  padding: 7px 12px; border-radius: 8px; border: 1px solid rgba(0, 0, 0, 0.12); background: #ffffff; color: #1a1a1a;
  font-size: 13px; font-family: inherit; cursor: pointer; text-align: left;
}
.chat-option:hover:not(:disabled) { background: #f0f0f0; }
.chat-option:disabled { opacity: 0.5; cursor: default; }
.chat-typing { display: flex; gap: 5px; padding: 14px; }
.chat-typing span { width: 7px; height: 7px; border-radius: 50%; background: #888; animation: chat-pulse 1.4s infinite ease-in-out both; }
.chat-typing span:nth-child(1) { animation-delay: -0.32s; }
.chat-typing span:nth-child(2) { animation-delay: -0.16s; }
@keyframes chat-pulse { 0%, 80%, 100% { opacity: 0.3; transform: scale(0.8); } 40% { opacity: 1; transform: scale(1); } }
.chat-input-area { padding: 12px 32px 24px; }
.chat-composer {
  max-width: 640px; margin: 0 auto; display: flex; align-items: flex-end; gap: 8px; padding: 8px 8px 8px 14px;
  background: #ffffff; border: 1px solid rgba(0, 0, 0, 0.1); border-radius: 12px;
}
.chat-grow { flex: 1; display: grid; max-height: 120px; }
.chat-grow::after { content: attr(data-value) " "; visibility: hidden; white-space: pre-wrap; overflow-wrap: anywhere; }
.chat-grow::after, .chat-input {
  grid-area: 1 / 1 / 2 / 2; font: inherit; font-size: 14px; line-height: 1.5; padding: 4px 0; max-height: 120px;
}
.chat-input { resize: none; border: none; outline: none; background: transparent; color: #1a1a1a; overflow-y: auto; font-family: inherit; }
.chat-send {
  height: 32px; padding: 0 14px; border-radius: 8px; border: none; background: #1a1a1a; color: #ffffff;
  font-size: 13px; font-family: inherit; cursor: pointer;
}
.chat-send:hover:not(:disabled) { background: #333; }
.chat-send:disabled { opacity: 0.5; cursor: default; }
)css";

// Falls back to "U" when no name is known or it is empty; otherwise upper-cases only the first
// byte, so "sarah" gives "S".
std::string initialOf(const std::optional<std::string>& name)
{
    if (!name || name->empty())
        return "U";
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name->front()))));
}

ui::Node renderSidebar(const ChatState& state, const ChatProps& props, const ChatViewCallbacks& callbacks)
{
    // Once the user gives a name in chat it replaces the shell's userName in the footer; until
    // then the avatar shows "U".
    auto& name = state.onboardingData.name;
    return aside(cls("chat-sidebar"),
        div(cls("chat-sidebar-header"),
            span(cls("chat-wordmark"), "brimlet"),
            button(cls("chat-new"), attr("type", "button"), attr("title", "New chat"), attr("aria-label", "New chat"),
                on("click", [onNewChat = callbacks.onNewChat](ui::DomEvent& e) { onNewChat(e.currentTarget); }), "+")),
        nav(cls("chat-history"), attr("aria-label", "Conversations")),
        div(cls("chat-user"), div(cls("chat-avatar"), initialOf(name)), span(name ? *name : props.userName)));
}

ui::Node renderOptions(const ChatMessage& message, bool isLoading, const ChatViewCallbacks& callbacks)
{
    std::vector<ui::Node> buttons;
    // Positions are one-based to match the typed numbers matchTopic accepts: the first option is
    // labelled "1. AI & Tech" and reports position 1.
    for (size_t i = 0; i < message.options.size(); ++i) {
        auto& option = message.options[i];
        // Buttons are disabled while a reply is pending; each captures its option text by value,
        // so its handler needs nothing from the message after rendering.
        buttons.push_back(button(cls("chat-option"), attr("type", "button"), disabled(isLoading),
            on("click", [onOption = callbacks.onOption, position = i + 1, option] { onOption(position, option); }),
            std::to_string(i + 1) + ". " + option));
    }
    return div(cls("chat-options"), std::move(buttons));
}

ui::Node renderMessage(size_t index, const ChatMessage& message, const ChatState& state, const ChatViewCallbacks& callbacks)
{
    bool fromUser = message.role == ChatRole::User;
    std::optional<ui::Node> options;
    // Options render under every message that has them, including earlier ones, and all follow the
    // same isLoading state.
    if (!message.options.empty())
        options = renderOptions(message, state.isLoading, callbacks);
    // Keys are message indexes, which stay stable because messages are only appended; the typing
    // row's key "typing" is not numeric and cannot collide with them.
    return div(key(std::to_string(index)), cls(fromUser ? "chat-row user" : "chat-row assistant"),
        div(cls(fromUser ? "chat-avatar" : "chat-avatar assistant"), fromUser ? initialOf(state.onboardingData.name) : "B"),
        div(cls("chat-body"), div(cls("chat-bubble"), message.content), std::move(options)));
}

ui::Node renderTypingIndicator()
{
    return div(key("typing"), cls("chat-row assistant"), attr("aria-label", "Assistant is typing"),
        div(cls("chat-avatar assistant"), "B"),
        div(cls("chat-body"), div(cls("chat-bubble chat-typing"), span(), span(), span())));
}

ui::Node renderComposer(const ChatState& state, const ChatViewCallbacks& callbacks)
{
    // Send needs non-blank text and no pending send or reply, the same guard BrimletChat::send
    // applies after trimming, so input of only white space leaves the button disabled.
    bool canSend = !ui::jsTrim(state.inputValue).empty() && !state.sending && !state.isLoading;
    return div(cls("chat-input-area"),
        div(cls("chat-composer"),
            div(cls("chat-grow"), attr("data-value", state.inputValue),
                textarea(cls("chat-input"), ref("composer"), attr("rows", "1"), attr("aria-label", "Message"),
                    attr("placeholder", composerPlaceholder(state.onboardingStep)), value(state.inputValue),
                    disabled(state.isLoading), on("input", callbacks.onInput), on("keydown", callbacks.onKeyDown),
                    on("compositionstart", callbacks.onComposition), on("compositionend", callbacks.onComposition))),
            button(cls("chat-send"), attr("type", "button"), disabled(!canSend), on("click", callbacks.onSend), "Send")));
}

} // namespace

const char* composerPlaceholder(ChatStep step)
{
    // AnalyzingAccount, FetchingTrends and Complete share the default placeholder; the AskTopic
    // one names the 1-5 range of the offered lists.
    switch (step) {
    case ChatStep::AskName:
        return "이름을 입력하세요...";
    case ChatStep::AskTopic:
        return "숫자 (1-5) 입력...";
    default:
        return "메시지 입력...";
    }
}

ui::Node renderChatView(const ChatState& state, const ChatProps& props, const ChatViewCallbacks& callbacks)
{
    std::vector<ui::Node> rows;
    for (size_t i = 0; i < state.messages.size(); ++i)
        rows.push_back(renderMessage(i, state.messages[i], state, callbacks));
    // The typing row comes after all messages so it sits at the bottom of the log while isLoading
    // is set.
    if (state.isLoading)
        rows.push_back(renderTypingIndicator());
    // The inlined sheet makes the outer brimlet-chat element display:block, so the full-height
    // shell lays out inside it.
    return el("brimlet-chat", el("style", chatStyles),
        div(cls("chat-shell"),
            renderSidebar(state, props, callbacks),
            el("main", cls("chat-main"),
                div(cls("chat-messages"), ref("messages"), attr("role", "log"), std::move(rows)),
                renderComposer(state, callbacks))));
}

} // namespace brimlet
