/*
 * Runs the first two RFC 8032 Ed25519 test vectors through libsodium. For each vector it derives
 * the key pair from the 32-byte seed and compares the public key. It signs the message and
 * compares the exact signature, since Ed25519 signing is deterministic. It then checks that the
 * gateway's verifyEd25519 accepts the vector but rejects a flipped signature bit and an extended
 * message.
 */
#include "device-crypto.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <vector>

namespace {

std::vector<std::uint8_t> fromHex(std::string const& hex)
{
    // The buffer is sized to half the hex length; sodium_hex2bin reports the bytes written in
    // length, and resize trims to it, giving zero bytes for the empty message.
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    size_t length = 0;
    EXPECT_EQ(sodium_hex2bin(bytes.data(), bytes.size(), hex.data(), hex.size(), nullptr, &length, nullptr), 0);
    bytes.resize(length);
    return bytes;
}

} // namespace

// RFC 8032, section 7.1, tests 1 and 2: key derivation, deterministic
// signing and the gateway's verification must all agree with the RFC.
TEST(Ed25519, Rfc8032VectorsThroughLibsodium)
{
    static const struct {
        char const* name;
        char const* secretKey;
        char const* publicKey;
        char const* message;
        char const* signature;
    } cases[] = {
        { "test 1 (empty message)", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
            "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
            "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b" },
        { "test 2 (one byte)", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
            "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
            "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00" },
    };
    // Device crypto must be initialized before any libsodium call below.
    ASSERT_TRUE(initializeDeviceCrypto());
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto seed = fromHex(c.secretKey);
        auto message = fromHex(c.message);
        // verifyEd25519 takes the message as a string, so the decoded bytes are copied into one.
        std::string messageText(message.begin(), message.end());
        // libsodium's secret key is 64 bytes, holding the seed and the public key, so the RFC's
        // 32-byte value is used as a seed and expanded by crypto_sign_seed_keypair.
        std::vector<std::uint8_t> publicKey(crypto_sign_PUBLICKEYBYTES), secretKey(crypto_sign_SECRETKEYBYTES);
        ASSERT_EQ(crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data()), 0);
        EXPECT_EQ(publicKey, fromHex(c.publicKey));

        std::vector<std::uint8_t> signature(crypto_sign_BYTES);
        crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secretKey.data());
        EXPECT_EQ(signature, fromHex(c.signature));

        EXPECT_TRUE(verifyEd25519(fromHex(c.publicKey), messageText, fromHex(c.signature)));
        auto tampered = fromHex(c.signature);
        // Flipping one bit of an otherwise valid signature must make verification fail.
        tampered[0] ^= 0x80;
        EXPECT_FALSE(verifyEd25519(fromHex(c.publicKey), messageText, tampered));
        // Appending one byte to the message must also make the unchanged signature fail.
        EXPECT_FALSE(verifyEd25519(fromHex(c.publicKey), messageText + "x", fromHex(c.signature)));
    }
}
