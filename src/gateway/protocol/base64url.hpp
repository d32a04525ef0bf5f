#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Unpadded base64url, the form device keys, signatures and tokens travel in.
[[nodiscard]] std::string base64UrlEncode(std::span<std::uint8_t const> bytes);

// Accepts base64url with or without "=" padding. Characters outside the
// alphabet, a misplaced "=" or an impossible length give nullopt.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> base64UrlDecode(std::string_view text);
