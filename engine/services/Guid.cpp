/*
 * Builds random identifiers as text from 16 bytes of system randomness and checks the shape of
 * identifiers that come in as text.
 */
#include "engine/services/Guid.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <random>

namespace Engine {

namespace {

bool IsHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}

std::string Guid::NewGuid()
{
    static std::mutex mutex;
    static std::random_device source;
    std::array<std::uint8_t, 16> bytes {};
    {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            std::uint32_t word = source();
            // Splits one 32-bit draw into four bytes, lowest first, so four draws fill the array.
            for (std::size_t j = 0; j < 4; ++j)
                bytes[i + j] = std::uint8_t(word >> (8 * j));
        }
    }
    // The top bits are fixed by the version-4 format: a random 0xAB here becomes 0x4B, and 0xFF in
    // byte 8 becomes 0xBF.
    bytes[6] = std::uint8_t((bytes[6] & 0x0f) | 0x40);
    bytes[8] = std::uint8_t((bytes[8] & 0x3f) | 0x80);

    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Two digits per byte put these hyphens at text positions 8, 13, 18 and 23.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(HEX[bytes[i] >> 4]);
        text.push_back(HEX[bytes[i] & 0x0f]);
    }
    return text;
}

bool Guid::IsGuid(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool valid = IsHyphenPosition(i) ? text[i] == '-' : IsHexDigit(text[i]);
        if (!valid)
            return false;
    }
    return true;
}

}
