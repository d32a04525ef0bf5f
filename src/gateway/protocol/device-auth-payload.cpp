/*
 * Builds the text a device signs by joining the connect fields with "|", after a "v2" prefix.
 */
#include "gateway/protocol/device-auth-payload.hpp"

std::string buildDeviceAuthPayload(DeviceAuthPayloadParams const& params)
{
    std::string scopes;
    for (size_t index = 0; index < params.scopes.size(); ++index) {
        if (index > 0)
            scopes += ',';
        scopes += params.scopes[index];
    }

    std::string payload = "v2";
    std::string const* const fields[] = { &params.deviceId, &params.clientId, &params.clientMode, &params.role, &scopes };
    for (auto const* field : fields) {
        payload += '|';
        payload += *field;
    }
    payload += '|';
    payload += std::to_string(params.signedAtMs);
    payload += '|';
    // Example: device "d", client "cli", mode "cli", role "operator", scopes a and b, time 5, no
    // token and nonce "n" give "v2|d|cli|cli|operator|a,b|5||n".
    payload += params.token.value_or("");
    payload += '|';
    payload += params.nonce;
    return payload;
}
