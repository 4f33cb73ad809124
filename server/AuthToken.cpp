/*
 * Makes and checks signed tokens, holding both directions to the same rules. A token being made
 * has its payload text parsed and its claims read by the helpers that also judge a received one,
 * and is signed only if they accept it. A received token is taken apart in a fixed order: header,
 * then signature, and its payload is decoded only once the signature has matched. Nothing is kept
 * between calls, so the secret and the time come in as arguments, and each refusal travels back to
 * the caller as a Result with its reason.
 */
#include "server/AuthToken.h"

#include "server/TreeValue.h"

#include <nettle/base64.h>
#include <nettle/hmac.h>
#include <nettle/memops.h>

#include <array>

namespace Server {

namespace {

using nlohmann::json;

constexpr std::string_view BASE64URL = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view HEADER = R"({"alg":"HS256","typ":"JWT"})";

std::string Encode(std::string_view bytes)
{
    // The buffer is sized to the encoder's upper bound, then cut to the number of characters
    // really written.
    base64_encode_ctx context;
    base64url_encode_init(&context);
    std::string text(BASE64_ENCODE_LENGTH(bytes.size()) + BASE64_ENCODE_FINAL_LENGTH, '\0');
    size_t length = base64_encode_update(&context, text.data(), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    length += base64_encode_final(&context, text.data() + length);
    text.resize(length);
    // Tokens carry no padding.
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

// One part of a token: base64url without padding, nothing else (no blanks, no '=').
Engine::Result<std::string> Decode(std::string_view part)
{
    // The alphabet is checked here because nettle's decoder skips white space and accepts '='. A
    // length of 4n + 1 is refused since the one character left over carries 6 bits, too few for a
    // byte.
    if (part.empty() || part.size() % 4 == 1 || part.find_first_not_of(BASE64URL) != std::string_view::npos)
        return Engine::MakeError("a part is not base64url");
    std::string padded(part);
    // base64_decode_final fails while bits are pending, so the padding that tokens omit is put
    // back: 6 characters get two '=', 7 get one, and the outer % 4 makes 8 get none.
    padded.append((4 - padded.size() % 4) % 4, '=');
    base64_decode_ctx context;
    base64url_decode_init(&context);
    std::string bytes(BASE64_DECODE_LENGTH(padded.size()), '\0');
    size_t length = bytes.size();
    if (!base64_decode_update(&context, &length, reinterpret_cast<uint8_t*>(bytes.data()), padded.size(), padded.data())
        || !base64_decode_final(&context))
        return Engine::MakeError("a part is not base64url");
    bytes.resize(length);
    return bytes;
}

std::array<uint8_t, SHA256_DIGEST_SIZE> Signature(std::string_view signedText, std::string_view secret)
{
    hmac_sha256_ctx context;
    hmac_sha256_set_key(&context, secret.size(), reinterpret_cast<const uint8_t*>(secret.data()));
    hmac_sha256_update(&context, signedText.size(), reinterpret_cast<const uint8_t*>(signedText.data()));
    std::array<uint8_t, SHA256_DIGEST_SIZE> digest {};
    hmac_sha256_digest(&context, digest.size(), digest.data());
    return digest;
}

Engine::Result<json> ParseObject(const std::string& text, const char* what)
{
    // Depth is measured on the raw text, so a document nested too deeply is refused before a tree
    // is built from it.
    if (TreeValue::TextNestingDepth(text) > AuthToken::MAX_NESTING)
        return Engine::MakeError(std::string("the ") + what + " is nested too deeply");
    // With exceptions turned off, malformed text gives a discarded value, which the next check
    // turns into an error.
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return Engine::MakeError(std::string("the ") + what + " is not a JSON object");
    return parsed;
}

// A time member, when present, is a number of seconds.
Engine::Result<std::optional<double>> Seconds(const json& payload, const char* name)
{
    // A missing member is a success holding an empty optional; a member that is present but null
    // is an error, as null is not a number.
    auto it = payload.find(name);
    if (it == payload.end())
        return std::optional<double>();
    if (!it->is_number())
        return Engine::MakeError(std::string(name) + " is not a number");
    return std::optional<double>(it->get<double>());
}

// The payload's claims as the rules see them, or why they are refused.
Engine::Result<AuthToken> Read(const json& payload, double nowSeconds)
{
    // Only an integer 0 passes: 0.0 and "0" are refused.
    auto version = payload.find("v");
    if (version == payload.end() || !version->is_number_integer() || version->get<int64_t>() != 0)
        return Engine::MakeError("v is not 0");
    auto issuedAt = KELVARA_TRY(Seconds(payload, "iat"));
    if (!issuedAt)
        return Engine::MakeError("iat is missing");
    auto expires = KELVARA_TRY(Seconds(payload, "exp"));
    // With exp 1000 the token is accepted up to 1060; with nbf 1000, below, it is accepted from
    // 940.
    if (expires && nowSeconds > *expires + AuthToken::LEEWAY_SECONDS)
        return Engine::MakeError("the token has expired");
    auto notBefore = KELVARA_TRY(Seconds(payload, "nbf"));
    if (notBefore && nowSeconds + AuthToken::LEEWAY_SECONDS < *notBefore)
        return Engine::MakeError("the token is not valid yet");
    AuthToken token;
    auto admin = payload.find("admin");
    if (admin != payload.end() && !admin->is_boolean())
        return Engine::MakeError("admin is not a boolean");
    token.admin = admin != payload.end() && admin->get<bool>();

    auto data = payload.find("d");
    // Only an admin token may leave out d, and its auth then stays null. An admin token that has a
    // d goes through the same uid checks as any other.
    if (token.admin && (data == payload.end() || data->is_null()))
        return token;
    if (data == payload.end() || !data->is_object())
        return Engine::MakeError("d is not an object");
    auto uid = data->find("uid");
    if (uid == data->end() || !uid->is_string() || uid->get_ref<const std::string&>().empty())
        return Engine::MakeError("d has no uid");
    token.auth = *data;
    if (!token.auth.contains("provider"))
        token.auth["provider"] = "custom";
    // The copy is taken from d, not from token.auth, so it lacks the added provider: {"uid":"a"}
    // becomes {"uid":"a","provider":"custom","token":{"uid":"a"}}.
    if (!token.auth.contains("token"))
        token.auth["token"] = *data;
    return token;
}

}

std::string AuthToken::Sign(std::string_view header, std::string_view payload, std::string_view secret)
{
    std::string signedText = Encode(header) + "." + Encode(payload);
    auto signature = Signature(signedText, secret);
    return signedText + "." + Encode(std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
}

Engine::Result<std::string> AuthToken::Make(const Claims& claims, std::string_view secret)
{
    // HMAC accepts an empty key, and anyone could compute a signature under it.
    if (secret.empty())
        return Engine::MakeError("tokens are signed with the auth secret, and there is none");
    json payload = { { "v", 0 }, { "iat", claims.issuedAt } };
    if (!claims.data.is_null())
        payload["d"] = claims.data;
    if (claims.expires)
        payload["exp"] = *claims.expires;
    if (claims.notBefore)
        payload["nbf"] = *claims.notBefore;
    if (claims.admin)
        payload["admin"] = true;
    // Invalid UTF-8 in a claim is written as the replacement character; the default handler would
    // throw.
    std::string text = payload.dump(-1, ' ', false, json::error_handler_t::replace);
    // What Verify would refuse is not made, so that a token that leaves here works.
    KELVARA_TRY_VOID(ParseObject(text, "payload"));
    // The clock is set to the time of issue, so with issuedAt 1000 an expires below 940 or a
    // notBefore above 1060 is refused.
    KELVARA_TRY_VOID(Read(payload, double(claims.issuedAt)));
    return Sign(HEADER, text, secret);
}

Engine::Result<AuthToken> AuthToken::Verify(std::string_view token, std::string_view secret, double nowSeconds)
{
    if (secret.empty())
        return Engine::MakeError("the server has no auth secret to check tokens with");
    // Exactly two dots are needed. Empty parts get past this test and are refused by Decode.
    size_t first = token.find('.');
    size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
        return Engine::MakeError("a token has three parts");
    std::string headerText = KELVARA_TRY(Decode(token.substr(0, first)));
    json header = KELVARA_TRY(ParseObject(headerText, "header"));
    // The header names the algorithm, and only HMAC-SHA256 with the secret is trusted: a
    // token that names none or another one is refused before its signature is looked at.
    auto alg = header.find("alg");
    // This compares JSON values, so an alg that is not a string is simply unequal and does not
    // throw.
    if (alg == header.end() || *alg != "HS256")
        return Engine::MakeError("the token is not signed with HS256");
    std::string signature = KELVARA_TRY(Decode(token.substr(second + 1)));
    // The signature covers the encoded text as received, so nothing is encoded again before the
    // comparison.
    auto expected = Signature(token.substr(0, second), secret);
    // Sizes are compared first because memeql_sec reads expected.size() bytes from both buffers.
    if (signature.size() != expected.size() || !memeql_sec(signature.data(), expected.data(), expected.size()))
        return Engine::MakeError("the signature does not match");
    std::string payloadText = KELVARA_TRY(Decode(token.substr(first + 1, second - first - 1)));
    json payload = KELVARA_TRY(ParseObject(payloadText, "payload"));
    return Read(payload, nowSeconds);
}

}
