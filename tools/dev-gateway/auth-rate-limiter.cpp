/*
 * Keeps, per address, a deque of failure times in the order they were recorded. Each query or
 * record first drops the times older than the window, so expiry happens lazily. An address is
 * refused while the remaining count is at least the maximum.
 */
#include "auth-rate-limiter.hpp"

AuthRateLimiter::AuthRateLimiter(int maxFailures, std::chrono::milliseconds window)
    : m_maxFailures(maxFailures)
    , m_window(window)
{
}

void AuthRateLimiter::forgetExpired(std::string const& address, Clock::time_point now)
{
    auto entry = m_failures.find(address);
    if (entry == m_failures.end())
        return;
    auto& times = entry->second;
    // Times are appended in order, so the oldest is at the front and the loop can stop at the
    // first time still inside the window.
    while (!times.empty() && now - times.front() >= m_window)
        times.pop_front();
    // Erasing empty entries keeps addresses with no recent failures out of the map.
    if (times.empty())
        m_failures.erase(entry);
}

std::optional<std::chrono::milliseconds> AuthRateLimiter::retryAfter(std::string const& address, Clock::time_point now)
{
    forgetExpired(address, now);
    auto entry = m_failures.find(address);
    if (entry == m_failures.end() || static_cast<int>(entry->second.size()) < m_maxFailures)
        return std::nullopt;
    // With max 3, a 60 s window, and failures at 0, 10 and 20 s, a query at 30 s waits 0 + 60 − 30
    // = 30 s. ceil rounds up so a retry never comes before the oldest failure expires.
    auto wait = entry->second.front() + m_window - now;
    return std::chrono::ceil<std::chrono::milliseconds>(wait);
}

void AuthRateLimiter::recordFailure(std::string const& address, Clock::time_point now)
{
    forgetExpired(address, now);
    m_failures[address].push_back(now);
}
