/*
 * Tests buildDeviceAuthPayload, which joins nine fields with '|'. The fields are "v2", device id,
 * client id, client mode, role, the scopes joined with ',', the signed-at milliseconds, the token
 * and the nonce. Fields are not escaped. It also checks that client ids are identifiers rather
 * than display names.
 */
#include "gateway/protocol/client-info.hpp"
#include "gateway/protocol/connect-constants.hpp"
#include "gateway/protocol/device-auth-payload.hpp"

#include <gtest/gtest.h>

namespace {

DeviceAuthPayloadParams consoleParams()
{
    // The base parameters use the control-ui client, webchat mode, the operator role and scopes,
    // signed-at 1700000000123, no token and an empty nonce. Each case overrides only the token,
    // nonce and scopes.
    return { "d3v1ce", std::string(GATEWAY_CLIENT_IDS.CONTROL_UI), std::string(GATEWAY_CLIENT_MODES.WEBCHAT),
        std::string(OPERATOR_ROLE), { OPERATOR_SCOPES.begin(), OPERATOR_SCOPES.end() }, 1700000000123, std::nullopt, "" };
}

} // namespace

TEST(DeviceAuthPayload, JoinsTheNineFieldsInOrder)
{
    // A missing token and an empty token both leave an empty field, so "no token, no nonce" ends
    // in "||". Scopes keep the given order rather than being sorted. Because nothing is escaped, a
    // token "a|b" adds an extra '|' to the payload.
    static const struct {
        char const* name;
        std::optional<std::string> token;
        std::string nonce;
        std::vector<std::string> scopes;
        std::string expected;
    } cases[] = {
        { "no token, no nonce", std::nullopt, "", { "operator.admin", "operator.approvals", "operator.pairing" },
            "v2|d3v1ce|quorvane-control-ui|webchat|operator|operator.admin,operator.approvals,operator.pairing|1700000000123||" },
        { "token and nonce", "tok", "n0nce", { "operator.admin", "operator.approvals", "operator.pairing" },
            "v2|d3v1ce|quorvane-control-ui|webchat|operator|operator.admin,operator.approvals,operator.pairing|1700000000123|tok|n0nce" },
        { "scopes keep their order", std::nullopt, "n", { "operator.pairing", "operator.admin" },
            "v2|d3v1ce|quorvane-control-ui|webchat|operator|operator.pairing,operator.admin|1700000000123||n" },
        { "no scopes", "", "n", {}, "v2|d3v1ce|quorvane-control-ui|webchat|operator||1700000000123||n" },
        { "separators inside fields are not escaped", "a|b", "c,d", { "x,y" },
            "v2|d3v1ce|quorvane-control-ui|webchat|operator|x,y|1700000000123|a|b|c,d" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto params = consoleParams();
        params.token = c.token;
        params.nonce = c.nonce;
        params.scopes = c.scopes;
        EXPECT_EQ(buildDeviceAuthPayload(params), c.expected);
    }
}

TEST(DeviceAuthPayload, ClientIdentifiersAreIdentifiersNotDisplayNames)
{
    // This id, not a display name, is the client field that appears in the signed payload above.
    EXPECT_EQ(GATEWAY_CLIENT_IDS.CONTROL_UI, "quorvane-control-ui");
    EXPECT_EQ(GATEWAY_CLIENT_NAMES.PROBE, "quorvane-probe");
    EXPECT_EQ(GATEWAY_CLIENT_MODES.BACKEND, "backend");
}
