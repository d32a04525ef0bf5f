/*
 * Tests readConnectErrorDetailCode, which returns a details object's "code" only when it is a
 * string with some non-blank character, kept untrimmed; anything else gives no value. It also
 * checks that each ConnectErrorDetailCodes member's value equals its own name.
 */
#include "gateway/protocol/connect-error-details.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::json;

TEST(ConnectErrorDetails, ReadsOnlyNonBlankStringCodesOfPlainObjects)
{
    // The no-break space row shows that blank means any whitespace, not just ASCII spaces. The
    // array, string and null rows give no value even when they contain a valid code.
    static const struct {
        char const* name;
        json details;
        std::optional<std::string> expected;
    } cases[] = {
        { "known code", { { "code", "PAIRING_REQUIRED" } }, "PAIRING_REQUIRED" },
        { "unknown code carried through", { { "code", "SOMETHING_NEW" } }, "SOMETHING_NEW" },
        { "padded code kept untrimmed", { { "code", "  AUTH_REQUIRED " } }, "  AUTH_REQUIRED " },
        { "blank code", { { "code", " \t\n" } }, std::nullopt },
        { "no-break space only", { { "code", "\xC2\xA0" } }, std::nullopt },
        { "empty code", { { "code", "" } }, std::nullopt },
        { "numeric code", { { "code", 42 } }, std::nullopt },
        { "no code", { { "reason", "x" } }, std::nullopt },
        { "array", json::array({ "PAIRING_REQUIRED" }), std::nullopt },
        { "string", "PAIRING_REQUIRED", std::nullopt },
        { "null", nullptr, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readConnectErrorDetailCode(c.details), c.expected);
    }
}

TEST(ConnectErrorDetails, CodesAreTheirOwnNames)
{
    // The names double as the wire strings, so comparing a member with a literal code from a reply
    // works.
    EXPECT_EQ(ConnectErrorDetailCodes.AUTH_RATE_LIMITED, "AUTH_RATE_LIMITED");
    EXPECT_EQ(ConnectErrorDetailCodes.CONTROL_UI_DEVICE_IDENTITY_REQUIRED, "CONTROL_UI_DEVICE_IDENTITY_REQUIRED");
    EXPECT_EQ(ConnectErrorDetailCodes.AUTH_TAILSCALE_WHOIS_FAILED, "AUTH_TAILSCALE_WHOIS_FAILED");
}
