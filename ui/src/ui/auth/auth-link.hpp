#pragma once
// Sign-in tokens carried by URLs: the document's own address after a
// browser sign-in, and "brimlet:" links handed over by the desktop shell.
#include "runtime/result.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace brimlet {

struct AuthTokens {
    std::string accessToken;
    std::string refreshToken;
};

struct LinkUrl {
    std::string scheme;
    std::string query; // without "?"
    std::string fragment; // without "#"
};

// Splits an absolute URL; an error (with the reason) when the text is not
// one. Surrounding blanks are ignored, as the browser's URL parser does.
ui::Result<LinkUrl> parseAbsoluteUrl(std::string_view text);


// Both tokens from a query string; none unless both are present.
std::optional<AuthTokens> tokensFromQuery(std::string_view query);
// Both tokens from the link's query or, when the query lacks them, from its
// fragment (where the account service's implicit grant puts them). The two
// are never mixed across the parts.
std::optional<AuthTokens> tokensFromLink(const LinkUrl& link);

} // namespace brimlet
