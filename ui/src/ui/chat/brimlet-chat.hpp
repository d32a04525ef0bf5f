#pragma once
// The chat workspace: one conversation with the product's assistant, which
// runs its scripted onboarding (name, account analysis, topic, trends) on
// one-shot timers. Nothing of the conversation is stored; the application
// shell creates the workspace anew each time it shows it.
#include "brimlet-chat-script.hpp"
#include "runtime/node.hpp"
#include "runtime/platform.hpp"
#include "runtime/renderer.hpp"
#include "runtime/task.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brimlet {

enum class ChatRole { User, Assistant, System };

struct ChatMessage {
    std::string id; // creation time in milliseconds, as decimal text
    ChatRole role = ChatRole::Assistant;
    std::string content;
    double timestamp = 0;
    std::vector<std::string> options;
};

enum class ChatStep { AskName, AnalyzingAccount, AskTopic, FetchingTrends, Complete };

struct OnboardingData {
    std::optional<std::string> name;
    std::optional<std::string> instagramHandle;
    std::optional<chat::AccountAnalysis> accountAnalysis;
    std::optional<std::string> selectedTopic;
};

struct ChatState {
    std::vector<ChatMessage> messages;
    std::string inputValue;
    bool sending = false;
    bool isLoading = false;
    ChatStep onboardingStep = ChatStep::AskName;
    OnboardingData onboardingData;
};

// Properties set by the application shell.
struct ChatProps {
    std::string userName = "User";
    std::string instagramHandle;
};

inline constexpr const char* instagramIdStorageKey = "brimlet_instagram_id";

class BrimletChat {
public:
    BrimletChat(ui::Platform platform, ui::Renderer& renderer);
    ~BrimletChat();
    BrimletChat(const BrimletChat&) = delete;
    BrimletChat& operator=(const BrimletChat&) = delete;

    // Starts the conversation: the greeting comes 500 ms later.
    void open();
    // Cancels every pending step; the workspace says nothing more.
    void close();
    ui::Node render(const ChatProps& props);
    const ChatState& state() const { return state_; }

    void setInput(std::string text);
    // Sends the composer's text (Enter, or the send button).
    void send();
    // The option button `position` (from 1) of a message.
    void pressOption(size_t position, const std::string& option);
    void requestNewChat(uint32_t source);

private:
    void later(double delayMs, std::function<void()> action);
    ui::Task<void> wait(double delayMs);
    void append(ChatRole role, std::string content, std::vector<std::string> options = {});
    void sendAssistant(double delayMs, std::string content, std::vector<std::string> options = {});
    ui::Task<void> handleText(std::string text);
    ui::Task<void> handleName(std::string text);
    ui::Task<void> handleTopic(std::string text);
    ui::Task<void> chooseTopic(std::string topic);
    std::string groupedNumber(double value);

    ui::Platform platform_;
    ui::Renderer& renderer_;
    ChatProps props_;
    ChatState state_;
    std::set<ui::CallbackId> timers_;
    bool composing_ = false;
};

} // namespace brimlet
