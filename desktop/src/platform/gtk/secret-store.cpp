/*
 * Reads, stores and deletes credentials in the Secret Service through libsecret's blocking calls,
 * tagging each item with a fixed application attribute and the key name. makeSecretStore returns
 * the three operations as a CredentialStore of plain functions. Any keyring error is logged and
 * becomes the same Platform error, while an absent item is an empty optional, not an error.
 */
#include "secret-store.hpp"

#include "gtk-shell.hpp"

#include <libsecret/secret.h>

namespace brimlet {
namespace {

// Items carry the application and the key name, so lookups never match
// another program's secrets.
const SecretSchema* credentialSchema()
{
    // Function-local static, so the returned pointer stays valid for every later call; the
    // null-named entry ends the attribute list.
    static const SecretSchema schema = {
        "com.brimlet.Credential",
        SECRET_SCHEMA_NONE,
        { { "application", SECRET_SCHEMA_ATTRIBUTE_STRING }, { "key", SECRET_SCHEMA_ATTRIBUTE_STRING }, { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING } },
    };
    return &schema;
}

constexpr const char* APPLICATION = "brimlet";

// The store's own error text never holds a secret; it helps whoever
// debugs a missing keyring.
Error unavailable(GError* error)
{
    logLine(LogLevel::Debug, std::string("secret store: ") + (error ? error->message : "no answer"));
    if (error)
        g_error_free(error);
    return Error { ErrorCode::Platform, std::string(SECRET_STORE_UNAVAILABLE) };
}

Result<std::optional<std::string>> lookup(const std::string& key)
{
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(credentialSchema(), nullptr, &error, "application", APPLICATION,
        "key", key.c_str(), nullptr);
    if (error)
        return unavailable(error);
    // No match and no error means the key is simply not stored.
    if (!value)
        return std::optional<std::string>();
    std::string text(value);
    secret_password_free(value);
    return std::optional<std::string>(std::move(text));
}

Result<bool> store(const std::string& key, const std::string& value)
{
    GError* error = nullptr;
    auto label = "Brimlet credential " + key;
    bool stored = secret_password_store_sync(credentialSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
        nullptr, &error, "application", APPLICATION, "key", key.c_str(), nullptr);
    // A false result without a GError reaches unavailable with null, which logs "no answer".
    if (error || !stored)
        return unavailable(error);
    return true;
}

Result<bool> clear(const std::string& key)
{
    GError* error = nullptr;
    // The boolean result is ignored, so clearing a key that was never stored still succeeds.
    secret_password_clear_sync(credentialSchema(), nullptr, &error, "application", APPLICATION, "key", key.c_str(), nullptr);
    if (error)
        return unavailable(error);
    return true;
}

} // namespace

CredentialStore makeSecretStore()
{
    return { .get = lookup, .set = store, .remove = clear };
}

} // namespace brimlet
