#pragma once

#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Server {

// A sign-in token made with the server's auth secret, in the hosted database's legacy format: a
// JSON Web Token (header.payload.signature, each part base64url without padding) signed with
// HMAC-SHA256. The payload holds v (0), iat (when it was made), d (the auth data: an object
// with a string uid), and optionally exp and nbf (seconds since the Unix epoch), admin (true:
// the holder is above the rules, as the secret's holder is) and debug (ignored).
struct AuthToken {
    // exp and nbf are held against the clock with this much slack, for clocks a little apart.
    static constexpr double LEEWAY_SECONDS = 60;
    // Deepest bracket nesting of the header's and the payload's JSON.
    static constexpr size_t MAX_NESTING = 32;

    // The auth variable of the rules: d, with provider "custom" and token (d's members) added
    // where d lacks them, so that rules may read auth.someClaim or auth.token.someClaim. Null
    // for an admin token without d.
    nlohmann::json auth;
    bool admin = false;

    // What a made token says.
    struct Claims {
        // d: an object with a non-empty string uid, unless `admin`.
        nlohmann::json data;
        // Seconds since the Unix epoch.
        int64_t issuedAt = 0;
        std::optional<int64_t> expires;
        std::optional<int64_t> notBefore;
        bool admin = false;
    };

    // The signed token of `claims`; fails on claims that Verify would refuse.
    static Engine::Result<std::string> Make(const Claims& claims, std::string_view secret);
    // The token of a header's and a payload's JSON text exactly as given, signed with HS256 as
    // the header says or not: the one place a token is signed.
    static std::string Sign(std::string_view header, std::string_view payload, std::string_view secret);
    // Checks `token`'s signature in constant time against `secret`, its alg (HS256 only), its
    // payload and its exp and nbf against `nowSeconds`. The failure says why, for logs and
    // tests; a client is only told that the token did not parse.
    static Engine::Result<AuthToken> Verify(std::string_view token, std::string_view secret, double nowSeconds);
};

}
