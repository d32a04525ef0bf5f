#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>

// Counts failed connect attempts per remote address in a sliding window.
// Once `maxFailures` fall inside the window, further attempts are refused
// until the oldest failure leaves it.
class AuthRateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    AuthRateLimiter(int maxFailures, std::chrono::milliseconds window);

    // How long the address must wait, or nullopt when it may try now.
    [[nodiscard]] std::optional<std::chrono::milliseconds> retryAfter(std::string const& address, Clock::time_point now);
    void recordFailure(std::string const& address, Clock::time_point now);

private:
    void forgetExpired(std::string const& address, Clock::time_point now);

    int m_maxFailures;
    std::chrono::milliseconds m_window;
    std::map<std::string, std::deque<Clock::time_point>> m_failures;
};
