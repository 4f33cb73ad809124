/*
 * Checks which tokens Verify accepts at a fixed time and what it hands back from them. Sign takes
 * header and payload as raw text, even broken JSON, so the table can hold tokens that Make would
 * not produce. Cases pairs each token with the server's secret and the expected verdict, and the
 * first test runs through them all. The other two tests look at the auth object built from the
 * payload and at the way from Make to Verify and back.
 */
#include "server/AuthToken.h"

#include <gtest/gtest.h>

namespace Server {

using nlohmann::json;

namespace {

constexpr const char* SECRET = "table-secret";
// The server's clock in seconds, against which the exp and nbf values below are set: 1799999950 is
// 50 seconds ago, 1800000030 is 30 seconds ahead and 1799999000 is 1000 seconds ago.
constexpr double NOW = 1800000000;
constexpr const char* HS256 = R"({"alg":"HS256","typ":"JWT"})";

// Splices further members in after d. They are given as JSON text without braces or a leading
// comma; empty text adds no comma, so the payload stays valid JSON.
std::string Payload(const char* members)
{
    return std::string(R"({"v":0,"iat":1799999000,"d":{"uid":"alice","team":"blue"})") + (*members ? "," : "") + members + "}";
}

// A token whose last part is replaced: its signature is another one.
std::string WithSignature(const std::string& token, const std::string& signature)
{
    // The +1 keeps the last dot, so the token still has three parts.
    return token.substr(0, token.rfind('.') + 1) + signature;
}

// The token with the payload part of `other` under its own header and signature.
std::string WithPayloadOf(const std::string& token, const std::string& other)
{
    size_t first = other.find('.');
    // The middle piece leaves out both of its dots, while the pieces around it bring their own. In
    // "h.p.s" the dots stand at 1 and 3, so the length is 3 - 1 - 1 = 1 and the piece is "p".
    return token.substr(0, token.find('.') + 1) + other.substr(first + 1, other.rfind('.') - first - 1) + token.substr(token.rfind('.'));
}

struct TokenCase {
    const char* what;
    std::string token;
    // The secret the server checks with.
    std::string secret;
    bool valid;
    // Compared only for tokens that are expected to verify, so refused rows can leave it out.
    bool admin = false;
};

std::vector<TokenCase> Cases()
{
    // Also the raw material for rows that cut it, pad it or add a part to it. Those rows count
    // from its last dot, so they rely on the three-part form.
    std::string valid = AuthToken::Sign(HS256, Payload(""), SECRET);
    std::string otherSecret = AuthToken::Sign(HS256, Payload(""), "other-secret");
    // The time rows bracket the leeway: 50 seconds past exp still passes and 1000 does not; 30
    // seconds before nbf passes and 1000 does not. Rows with another alg are still signed with the
    // right secret, so the header is what they put to the test. A payload without d passes only
    // when admin is true, and an empty server secret refuses even a token signed with that same
    // empty secret.
    return {
        { "a token signed with the secret", valid, SECRET, true },
        { "a token with exp and nbf around now", AuthToken::Sign(HS256, Payload(R"("exp":1800000100,"nbf":1799999900)"), SECRET), SECRET, true },
        { "an expired token", AuthToken::Sign(HS256, Payload(R"("exp":1799999000)"), SECRET), SECRET, false },
        { "a token expired within the leeway", AuthToken::Sign(HS256, Payload(R"("exp":1799999950)"), SECRET), SECRET, true },
        { "a token not valid yet", AuthToken::Sign(HS256, Payload(R"("nbf":1800001000)"), SECRET), SECRET, false },
        { "a token valid within the leeway", AuthToken::Sign(HS256, Payload(R"("nbf":1800000030)"), SECRET), SECRET, true },
        { "an exp that is no number", AuthToken::Sign(HS256, Payload(R"("exp":"never")"), SECRET), SECRET, false },
        { "a token signed with another secret", otherSecret, SECRET, false },
        { "a signature changed in one character", WithSignature(valid, (valid.back() == 'A' ? "B" : "A") + valid.substr(valid.rfind('.') + 2)), SECRET, false },
        { "a signature cut short", valid.substr(0, valid.size() - 3), SECRET, false },
        { "a payload changed under the signature", WithPayloadOf(valid, AuthToken::Sign(HS256, R"({"v":0,"iat":1799999000,"d":{"uid":"bob"}})", SECRET)),
            SECRET, false },
        { "alg none without a signature", AuthToken::Sign(R"({"alg":"none","typ":"JWT"})", Payload(""), SECRET).substr(0, valid.rfind('.') + 1),
            SECRET, false },
        { "alg none with an HS256 signature", AuthToken::Sign(R"({"alg":"none","typ":"JWT"})", Payload(""), SECRET), SECRET, false },
        { "alg HS512", AuthToken::Sign(R"({"alg":"HS512","typ":"JWT"})", Payload(""), SECRET), SECRET, false },
        { "alg RS256", AuthToken::Sign(R"({"alg":"RS256","typ":"JWT"})", Payload(""), SECRET), SECRET, false },
        { "no alg", AuthToken::Sign(R"({"typ":"JWT"})", Payload(""), SECRET), SECRET, false },
        { "a header that is no JSON", AuthToken::Sign("{alg:HS256}", Payload(""), SECRET), SECRET, false },
        { "a payload that is no JSON", AuthToken::Sign(HS256, "{\"v\":0,", SECRET), SECRET, false },
        { "a payload that is no object", AuthToken::Sign(HS256, "[0]", SECRET), SECRET, false },
        { "a payload nested too deeply", AuthToken::Sign(HS256, Payload(R"("x":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])"), SECRET),
            SECRET, false },
        { "base64 with padding", valid + "==", SECRET, false },
        { "base64 with characters outside base64url", "eyJ+bGci.eyJ2Ijow.abc/", SECRET, false },
        { "a part of impossible length", "eyJhbGciOiJIUzI1NiJ9x.e30.abc", SECRET, false },
        { "two parts", valid.substr(0, valid.rfind('.')), SECRET, false },
        { "four parts", valid + ".e30", SECRET, false },
        { "an empty token", "", SECRET, false },
        { "the secret itself", SECRET, SECRET, false },
        { "d without uid", AuthToken::Sign(HS256, R"({"v":0,"iat":1799999000,"d":{"team":"blue"}})", SECRET), SECRET, false },
        { "a uid that is no string", AuthToken::Sign(HS256, R"({"v":0,"iat":1799999000,"d":{"uid":5}})", SECRET), SECRET, false },
        { "no d", AuthToken::Sign(HS256, R"({"v":0,"iat":1799999000})", SECRET), SECRET, false },
        { "no version", AuthToken::Sign(HS256, R"({"iat":1799999000,"d":{"uid":"alice"}})", SECRET), SECRET, false },
        { "no iat", AuthToken::Sign(HS256, R"({"v":0,"d":{"uid":"alice"}})", SECRET), SECRET, false },
        { "a valid token while the server has no secret", valid, "", false },
        { "a token signed with an empty secret while the server has none", AuthToken::Sign(HS256, Payload(""), ""), "", false },
        { "an admin token", AuthToken::Sign(HS256, Payload(R"("admin":true,"debug":true)"), SECRET), SECRET, true, true },
        { "an admin token without d", AuthToken::Sign(HS256, R"({"v":0,"iat":1799999000,"admin":true})", SECRET), SECRET, true, true },
        { "admin false", AuthToken::Sign(HS256, Payload(R"("admin":false)"), SECRET), SECRET, true, false },
        { "an admin that is no boolean", AuthToken::Sign(HS256, Payload(R"("admin":"yes")"), SECRET), SECRET, false },
        { "an expired admin token", AuthToken::Sign(HS256, Payload(R"("admin":true,"exp":1799999000)"), SECRET), SECRET, false },
    };
}

}

TEST(AuthTokenTest, VerifiesOnlyWhatTheSecretSignedWithHs256InItsTime)
{
    for (const auto& one : Cases()) {
        auto verified = AuthToken::Verify(one.token, one.secret, NOW);
        // The error is read only when there is one, since the message is chosen by the outcome.
        EXPECT_EQ(verified.HasValue(), one.valid) << one.what << ": " << (verified ? "verified" : verified.GetError().message);
        // Without the second condition a wrongly accepted token would be reported twice.
        if (verified && one.valid) {
            EXPECT_EQ(verified->admin, one.admin) << one.what;
        }
        // A refusal must also say why; a bare failure does not pass.
        if (!verified) {
            EXPECT_FALSE(verified.GetError().message.empty()) << one.what;
        }
    }
}

TEST(AuthTokenTest, AuthIsTheDataWithProviderAndTokenAddedWhereMissing)
{
    auto plain = AuthToken::Verify(AuthToken::Sign(HS256, Payload(""), SECRET), SECRET, NOW);
    ASSERT_TRUE(plain.HasValue()) << plain.GetError().message;
    // With no provider or token in d, provider becomes "custom" and token a copy of d as it was
    // before the additions.
    EXPECT_EQ(plain->auth, json::parse(R"({"uid": "alice", "team": "blue", "provider": "custom", "token": {"uid": "alice", "team": "blue"}})"));

    // The same two members given in d are kept as they are. An iat of 1 also shows that age alone
    // does not expire a token that has no exp.
    auto own = AuthToken::Verify(AuthToken::Sign(HS256, R"({"v":0,"iat":1,"d":{"uid":"a","provider":"game","token":{"level":3}}})", SECRET), SECRET, NOW);
    ASSERT_TRUE(own.HasValue()) << own.GetError().message;
    EXPECT_EQ(own->auth, json::parse(R"({"uid": "a", "provider": "game", "token": {"level": 3}})"));
}

TEST(AuthTokenTest, MadeTokensVerifyAndCarryTheirClaims)
{
    AuthToken::Claims claims;
    claims.data = json::parse(R"({"uid": "bob", "team": "red", "stats": {"level": 4}})");
    claims.issuedAt = int64_t(NOW);
    claims.expires = int64_t(NOW) + 3600;
    auto token = AuthToken::Make(claims, SECRET);
    ASSERT_TRUE(token.HasValue()) << token.GetError().message;
    // One second before the expiry, so this passes without any help from the leeway.
    auto verified = AuthToken::Verify(*token, SECRET, NOW + 3599);
    ASSERT_TRUE(verified.HasValue()) << verified.GetError().message;
    EXPECT_FALSE(verified->admin);
    EXPECT_EQ(verified->auth["uid"], "bob");
    // The claims hold no token of their own, so the nested data is reachable through the copy too.
    EXPECT_EQ(verified->auth["token"]["stats"]["level"], 4);
    // The first whole second beyond the leeway: expiry, plus the leeway, plus one.
    EXPECT_FALSE(AuthToken::Verify(*token, SECRET, NOW + 3600 + AuthToken::LEEWAY_SECONDS + 1).HasValue());
    EXPECT_FALSE(AuthToken::Verify(*token, "other", NOW).HasValue());

    AuthToken::Claims refused;
    // Without a uid or admin, Verify would refuse the token, so Make must not hand one out.
    refused.data = json::parse(R"({"team": "red"})");
    EXPECT_FALSE(AuthToken::Make(refused, SECRET).HasValue());
    // The same claims worked above, so the empty secret is the sole ground for this refusal.
    EXPECT_FALSE(AuthToken::Make(claims, "").HasValue());
}

}
