#pragma once
// The console's device identity: an Ed25519 key pair made once and kept in
// the console's storage. Its id is the SHA-256 of the public key, so the
// gateway can pair the device and recognise it later.
//
// Where the key lives: inside the desktop shell, the whole record in the OS
// secret store; in a browser, a non-extractable key in the browser's key
// store; local storage in plain form only when neither exists. A plain
// record found in local storage is moved, keeping its key and so its
// pairing.
#include "runtime/platform.hpp"
#include "runtime/task.hpp"

#include <string>
#include <string_view>

namespace quorvane {

inline constexpr std::string_view DEVICE_IDENTITY_STORAGE_KEY = "quorvane-device-identity-v1";

struct DeviceIdentity {
    std::string deviceId; // 64 lower-case hex digits
    std::string publicKey; // 32 raw bytes, unpadded base64url
    // The 32-byte seed, unpadded base64url; empty when the browser's key
    // store holds the key and never reveals it.
    std::string privateKey;
};

// The stored identity. A record whose id does not match its key is corrected
// in place; one that cannot be used (bad JSON, another version, missing
// members, an undecodable key) is replaced by a new identity. Fails only when
// the platform's cryptography does.
ui::Task<ui::Result<DeviceIdentity>> loadOrCreateDeviceIdentity(ui::Platform platform);

// Pure Ed25519 over the UTF-8 payload; the signature as unpadded base64url.
ui::Task<ui::Result<std::string>> signDevicePayload(ui::Platform platform, std::string privateKey, std::string payload);
// The same, with the identity's key wherever it is held.
ui::Task<ui::Result<std::string>> signDevicePayload(ui::Platform platform, DeviceIdentity identity, std::string payload);

} // namespace quorvane
