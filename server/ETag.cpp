/*
 * Hashes a value's compact JSON into an entity tag, and compares tags without regard to
 * surrounding quotes.
 */
#include "server/ETag.h"

#include <nettle/base64.h>
#include <nettle/sha1.h>

#include <cstdint>

namespace Server {

namespace {

std::string_view Unquote(std::string_view text)
{
    // A lone quote is its own front and back, so two characters are required before stripping.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

}

std::string ETag::Of(std::string_view compactJson)
{
    if (compactJson == "null")
        return "null_etag";
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, compactJson.size(), reinterpret_cast<const uint8_t*>(compactJson.data()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, sizeof digest, digest);
    // The 20 digest bytes become 28 base64 characters.
    std::string text(BASE64_ENCODE_RAW_LENGTH(sizeof digest), '\0');
    base64_encode_raw(text.data(), sizeof digest, digest);
    return text;
}

bool ETag::Matches(std::string_view header, std::string_view tag)
{
    return Unquote(header) == Unquote(tag);
}

}
