#include "server/ETag.h"

#include <array>
#include <cstdint>

namespace Server {

namespace {

uint32_t Rotate(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

std::array<uint8_t, 20> Sha1(std::string_view text)
{
    uint32_t h[5] = { 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0 };
    std::string message(text);
    uint64_t bitLength = uint64_t(text.size()) * 8;
    message += char(0x80);
    while (message.size() % 64 != 56)
        message += char(0);
    for (int i = 7; i >= 0; --i)
        message += char((bitLength >> (i * 8)) & 0xFF);

    for (size_t block = 0; block < message.size(); block += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(message.data() + block + i * 4);
            w[i] = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
        }
        for (int i = 16; i < 80; ++i)
            w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            uint32_t next = Rotate(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = Rotate(b, 30);
            b = a;
            a = next;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::array<uint8_t, 20> digest { };
    for (int i = 0; i < 20; ++i)
        digest[i] = uint8_t(h[i / 4] >> (24 - (i % 4) * 8));
    return digest;
}

std::string Base64(const uint8_t* data, size_t size)
{
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < size; i += 3) {
        uint32_t chunk = uint32_t(data[i]) << 16;
        if (i + 1 < size)
            chunk |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < size)
            chunk |= data[i + 2];
        text += DIGITS[(chunk >> 18) & 63];
        text += DIGITS[(chunk >> 12) & 63];
        text += i + 1 < size ? DIGITS[(chunk >> 6) & 63] : '=';
        text += i + 2 < size ? DIGITS[chunk & 63] : '=';
    }
    return text;
}

std::string_view Unquote(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

}

std::string ETag::Of(std::string_view compactJson)
{
    if (compactJson == "null")
        return "null_etag";
    auto digest = Sha1(compactJson);
    return Base64(digest.data(), digest.size());
}

bool ETag::Matches(std::string_view header, std::string_view tag)
{
    return Unquote(header) == Unquote(tag);
}

}
