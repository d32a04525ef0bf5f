#pragma once
// Build settings of the product, set when configuring the web build:
//   cmake --preset web -DBRIMLET_ACCOUNT_SERVICE_URL=https://<ref>.supabase.co
//                      -DBRIMLET_ACCOUNT_SERVICE_ANON_KEY=<anonymous key>
// Both are empty by default; the product then runs without accounts.
#include <string>

namespace brimlet {

struct AccountServiceSettings {
    std::string projectUrl; // HTTPS base address of the project
    std::string anonKey; // the project's public anonymous key (not a secret)
};

AccountServiceSettings accountServiceSettings();

} // namespace brimlet
