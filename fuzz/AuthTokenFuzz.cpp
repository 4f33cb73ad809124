// libFuzzer target for the players server's sign-in tokens. An input is tried twice: as a token
// as it is, and as a header and a payload (split at the first line break; without one, the
// payload under an HS256 header) signed with the secret, so that the payload's checks are
// reached past the signature. Besides not crashing: a token verifies only when its header names
// HS256, never with another secret or a changed signature, and a verified token's auth is null
// only for an admin, and otherwise holds a non-empty string uid, provider and token.

#include "server/AuthToken.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using nlohmann::json;
using Server::AuthToken;

namespace {

constexpr const char* SECRET = "fuzz-secret";
constexpr double NOW = 1800000000;

[[noreturn]] void Fail(const char* what, const std::string& token)
{
    std::fprintf(stderr, "auth token fuzz: %s: %.300s\n", what, token.c_str());
    std::abort();
}

void Check(const std::string& token)
{
    auto verified = AuthToken::Verify(token, SECRET, NOW);
    if (!verified) {
        if (verified.GetError().message.empty())
            Fail("a refusal without a reason", token);
        return;
    }
    if (AuthToken::Verify(token, "another-secret", NOW))
        Fail("verified with another secret", token);
    std::string changed = token;
    changed.back() = changed.back() == 'A' ? 'B' : 'A';
    if (AuthToken::Verify(changed, SECRET, NOW))
        Fail("verified with a changed signature", token);
    const json& auth = verified->auth;
    if (auth.is_null()) {
        if (!verified->admin)
            Fail("no auth for a token that is no admin's", token);
        return;
    }
    auto uid = auth.find("uid");
    if (!auth.is_object() || uid == auth.end() || !uid->is_string() || uid->get_ref<const std::string&>().empty())
        Fail("auth without a uid", token);
    if (!auth.contains("provider") || !auth.contains("token"))
        Fail("auth without provider or token", token);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    Check(input);
    size_t lineBreak = input.find('\n');
    std::string header = lineBreak == std::string::npos ? R"({"alg":"HS256","typ":"JWT"})" : input.substr(0, lineBreak);
    std::string payload = lineBreak == std::string::npos ? input : input.substr(lineBreak + 1);
    std::string token = AuthToken::Sign(header, payload, SECRET);
    Check(token);
    json parsedHeader = json::parse(header, nullptr, false);
    bool hs256 = parsedHeader.is_object() && parsedHeader.contains("alg") && parsedHeader["alg"] == "HS256";
    if (!hs256 && AuthToken::Verify(token, SECRET, NOW))
        Fail("verified without alg HS256", token);
    return 0;
}
