/*
 * Wraps libsodium for the gateway's device checks: SHA-256 hex digests, detached Ed25519
 * verification, random base64url secrets and a digest-based secret comparison.
 * initializeDeviceCrypto must succeed before the other functions are called, since they all rely
 * on libsodium having been started.
 */
#include "device-crypto.hpp"

#include "gateway/protocol/base64url.hpp"

#include <sodium.h>
#include <vector>

bool initializeDeviceCrypto()
{
    return sodium_init() >= 0;
}

std::string sha256Hex(std::span<std::uint8_t const> bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    // sodium_bin2hex writes 64 lower-case hex characters plus a terminating NUL, which is why the
    // buffer holds twice the digest size plus one.
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::string sha256Hex(std::string_view text)
{
    return sha256Hex(std::span(reinterpret_cast<std::uint8_t const*>(text.data()), text.size()));
}

bool verifyEd25519(std::span<std::uint8_t const> publicKey, std::string_view message,
    std::span<std::uint8_t const> signature)
{
    // Sizes are checked first so libsodium is never handed a key or signature of the wrong length.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(signature.data(), reinterpret_cast<unsigned char const*>(message.data()),
               message.size(), publicKey.data())
        == 0;
}

std::string randomBase64Url(size_t byteCount)
{
    std::vector<std::uint8_t> bytes(byteCount);
    randombytes_buf(bytes.data(), bytes.size());
    return base64UrlEncode(bytes);
}

bool secretsEqual(std::string_view given, std::string_view expected)
{
    // Hashing first gives both sides the same length, so neither the length
    // nor the first differing byte of the secret shows in the timing.
    unsigned char left[crypto_hash_sha256_BYTES];
    unsigned char right[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(left, reinterpret_cast<unsigned char const*>(given.data()), given.size());
    crypto_hash_sha256(right, reinterpret_cast<unsigned char const*>(expected.data()), expected.size());
    // crypto_verify_32 compares the two 32-byte digests in constant time and returns 0 only when
    // they match.
    return crypto_verify_32(left, right) == 0;
}
