#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Must run once before any other function here; false when libsodium cannot
// start (no entropy source), in which case the gateway must not serve.
[[nodiscard]] bool initializeDeviceCrypto();

// Lower-case hex SHA-256 digest: the device id of a raw public key, and the
// form in which issued tokens are kept.
[[nodiscard]] std::string sha256Hex(std::span<std::uint8_t const> bytes);
[[nodiscard]] std::string sha256Hex(std::string_view text);

// Pure Ed25519 verification of a detached 64-byte signature. Wrong sizes
// simply fail.
[[nodiscard]] bool verifyEd25519(std::span<std::uint8_t const> publicKey, std::string_view message,
    std::span<std::uint8_t const> signature);

// A fresh secret from the system's secure generator, base64url encoded.
[[nodiscard]] std::string randomBase64Url(size_t byteCount);

// Comparison whose time does not depend on where the texts differ or on the
// length of the secret.
[[nodiscard]] bool secretsEqual(std::string_view given, std::string_view expected);
