#pragma once
// The chat workspace's markup: sidebar, message list, typing indicator and
// composer. A pure function of the state, the shell's properties and the
// callbacks.
#include "brimlet-chat.hpp"
#include "runtime/dom-event.hpp"

#include <functional>

namespace brimlet {

struct ChatViewCallbacks {
    std::function<void(ui::DomEvent&)> onInput;
    std::function<void(ui::DomEvent&)> onKeyDown;
    std::function<void(ui::DomEvent&)> onComposition;
    std::function<void()> onSend;
    std::function<void(size_t position, const std::string& option)> onOption;
    std::function<void(uint32_t source)> onNewChat;
};

// The placeholder of the composer in `step`.
const char* composerPlaceholder(ChatStep step);

ui::Node renderChatView(const ChatState& state, const ChatProps& props, const ChatViewCallbacks& callbacks);

} // namespace brimlet
