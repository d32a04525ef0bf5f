#pragma once
// URLs that another process asks the running instance to open are untrusted:
// only well-formed links of the application's own scheme reach the page.
#include "log.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlet {

inline constexpr std::string_view deepLinkEventName = "deep-link://new-url";

// Keeps, in order, the URLs of `scheme`; every other one is logged (without
// its content, which may carry tokens) and dropped.
std::vector<std::string> acceptDeepLinks(const std::vector<std::string>& urls, std::string_view scheme, const LogSink& log);

// The list of URLs that most recently opened the application; empty until
// the first one arrives.
class CurrentUrls {
public:
    void replace(std::vector<std::string> urls) { urls_ = std::move(urls); }
    const std::optional<std::vector<std::string>>& get() const { return urls_; }

private:
    std::optional<std::vector<std::string>> urls_;
};

} // namespace brimlet
