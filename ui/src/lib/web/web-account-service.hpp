#pragma once
// The account service over the service's JavaScript client, which the
// product's entry script hands to the module as Module.brimletAccountService
// (ui/web/platform/account-service.js). Only this module touches embind.
#include "config/brimlet-config.hpp"
#include "lib/account-service.hpp"

namespace brimlet {

// The document's one account service, configured with `settings` on first
// use (a page may override them, see account-service.js).
AccountService& webAccountService(const AccountServiceSettings& settings);

} // namespace brimlet
