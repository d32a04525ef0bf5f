#pragma once
// The credential store over libsecret (the freedesktop Secret Service).
#include "credential-store.hpp"

namespace brimlet {

CredentialStore makeSecretStore();

} // namespace brimlet
