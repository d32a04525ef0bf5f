/*
 * Implements the conversation's pure helpers: name validation, topic matching by number or exact
 * text, the fixed simulated analysis and the message builders. Nothing here keeps state;
 * BrimletChat calls these as each step of the conversation is reached and decides when their text
 * appears.
 */
#include "brimlet-chat-script.hpp"

#include "runtime/js-number.hpp"
#include "runtime/text.hpp"

#include <algorithm>
#include <cctype>

namespace brimlet::chat {

namespace {

bool isNameCharacter(char c)
{
    auto byte = static_cast<unsigned char>(c);
    // Accepts letters as isalpha judges them in the current C locale, plus space, the white-space
    // controls tab through carriage return, hyphen and apostrophe.
    return std::isalpha(byte) || c == ' ' || (c >= '\t' && c <= '\r') || c == '-' || c == '\'';
}

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// parseInt: an optional sign and the leading decimal digits.
std::optional<long long> leadingInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    size_t digits = 0;
    // Saturates: any number this large is out of every range anyway.
    for (; digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])); ++digits)
        value = std::min(value * 10 + (text[digits] - '0'), 1'000'000'000'000LL);
    // No digit right after the optional sign means no number, so "abc" and "-" give none while
    // "3rd" gives 3.
    if (digits == 0)
        return std::nullopt;
    return negative ? -value : value;
}

// The separator goes only between parts, so a single part comes back alone and an empty list gives
// an empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

} // namespace

AccountAnalysis simulatedAnalysis(const std::string& handle)
{
    // Fields in declaration order: the handle as username, 12500 followers, 890 following, three
    // current topics and five suggested ones, matching the 1 to 5 range that topicNotFoundMessage
    // names.
    return { handle, 12500, 890, { "AI & Technology", "Photography", "Content Creation" },
        { "AI & Tech", "Photography", "Content Creation", "Lifestyle", "Business" } };
}

const std::vector<std::string>& starterTopics()
{
    static const std::vector<std::string> topics { "Content Creation", "Photography", "Tech & AI", "Lifestyle", "Business" };
    return topics;
}

bool isAcceptableName(std::string_view name)
{
    auto trimmed = ui::jsTrim(name);
    // The limit counts bytes of the trimmed text, so 51 ASCII letters fail.
    if (trimmed.empty() || trimmed.size() > 50)
        return false;
    for (char c : trimmed) {
        if (!isNameCharacter(c))
            return false;
    }
    return true;
}

std::optional<std::string> matchTopic(std::string_view text, const std::vector<std::string>& choices)
{
    // Position wins over text: "2" or "2 please" picks the second choice, while "0" or "6" with
    // five choices falls through to the text comparison and matches nothing there.
    if (auto number = leadingInteger(text); number && *number >= 1 && *number <= static_cast<long long>(choices.size()))
        return choices[static_cast<size_t>(*number - 1)];
    // The whole text is compared, so "photo" does not match "Photography" but "PHOTOGRAPHY" does.
    auto wanted = lowerAscii(text);
    for (auto& choice : choices) {
        if (lowerAscii(choice) == wanted)
            return choice;
    }
    return std::nullopt;
}

std::string greetingMessage()
{
    return "Hey there! Welcome to brimlet. I'm here to help you grow your Instagram.\n\nWhat's your name?\n\n"
           "Examples: Richard, Sarah, Min-jun";
}

std::string nameRejectedMessage() { return "Just your name please!\n\nExamples: Richard, Sarah, Min-jun"; }

std::string analyzingMessage(const std::string& name, const std::string& handle)
{
    return "Nice to meet you, " + name + "! Let me analyze @" + handle + "...";
}

std::string askTopicMessage(const std::string& name)
{
    return "Nice to meet you, " + name + "! What topic would you like me to track for trending reels?";
}

std::string analysisMessage(const AccountAnalysis& analysis, const std::string& followers, const std::string& following)
{
    return "@" + analysis.username + " 분석 완료!\n\n**" + followers + "** followers · **" + following
        + "** following\n주요 주제: " + joined(analysis.topics, ", ") + "\n\n어떤 주제로 트렌드 릴스를 찾아줄까요?";
}

std::string topicNotFoundMessage() { return "Please select a number from 1 to 5, or type the topic name exactly."; }

std::string searchingTrendsMessage(const std::string& handle, const std::string& topic)
{
    return "@" + handle + "의 팔로잉 중 \"" + topic + "\" 계정들을 분석 중...";
}

std::string trendsReadyMessage(const std::string& name, const std::string& topic)
{
    return name + "님, \"" + topic + "\" 트렌드 세팅 완료!\n\n**조사 방식:**\n팔로잉 중 " + topic
        + " 계정 필터링 → 2차 팔로잉 분석 → 팔로워 대비 조회수 높은 릴스 추출\n\n\"트렌드 보여줘\"라고 말하면 바로 확인할 수 있어요!";
}

std::string freeChatReply() { return "I'm here to help! This feature will be connected to the AI backend soon."; }

} // namespace brimlet::chat
