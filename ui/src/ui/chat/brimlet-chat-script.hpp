#pragma once
// The assistant's scripted onboarding conversation: its texts, the name
// rule, the simulated account analysis and topic matching. Pure functions;
// the timing lives in brimlet-chat.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlet::chat {

struct AccountAnalysis {
    std::string username;
    double followers = 0;
    double following = 0;
    std::vector<std::string> topics;
    std::vector<std::string> suggestedTopics;
};

// The same figures for every handle: the look-up is simulated.
AccountAnalysis simulatedAnalysis(const std::string& handle);

// The topics offered when no handle is known.
const std::vector<std::string>& starterTopics();

// 1 to 50 characters of ASCII letters, white space, hyphens and
// apostrophes, after trimming.
bool isAcceptableName(std::string_view name);

// The topic picked by typed text: a leading number from 1 to the count of
// `choices` picks by position, otherwise a choice equal to the text without
// regard to case. None when nothing matches.
std::optional<std::string> matchTopic(std::string_view text, const std::vector<std::string>& choices);

// The assistant's messages. `groupedNumber` formats a number with the
// digit grouping of the user's locale.
std::string greetingMessage(); // M1
std::string nameRejectedMessage(); // M2
std::string analyzingMessage(const std::string& name, const std::string& handle); // M3
std::string askTopicMessage(const std::string& name); // M4
std::string analysisMessage(const AccountAnalysis& analysis, const std::string& followers, const std::string& following); // M5
std::string topicNotFoundMessage(); // M6
std::string searchingTrendsMessage(const std::string& handle, const std::string& topic); // M7
std::string trendsReadyMessage(const std::string& name, const std::string& topic); // M8
std::string freeChatReply(); // M9

} // namespace brimlet::chat
