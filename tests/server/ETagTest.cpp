#include "server/ETag.h"

#include <gtest/gtest.h>

using Server::ETag;

// Clients keep tags between runs, so a tag must never change: these are the base64 SHA-1 values
// the server has always given (an empty text, one block, and a two-block value with UTF-8).
TEST(ETagTest, TagsAreTheBase64Sha1OfTheCompactJson)
{
    EXPECT_EQ(ETag::Of(""), "2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
    EXPECT_EQ(ETag::Of(R"({"a":1})"), "n4nHQM60bXQYySSnisV5QdXpZSA=");
    EXPECT_EQ(ETag::Of("{\"name\":\"\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0\",\"guid\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"likes\":3,\"time\":125.5}"),
        "iDdbxXtMXVHGi9zsqxXoBzaqW/U=");
    EXPECT_EQ(ETag::Of("null"), "null_etag");
    EXPECT_TRUE(ETag::Matches("\"n4nHQM60bXQYySSnisV5QdXpZSA=\"", "n4nHQM60bXQYySSnisV5QdXpZSA="));
}
