#pragma once

#include "engine/core/Result.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Nrbf {

// A bounds-checked cursor over the bytes of one stream. Every read either succeeds whole or
// returns an error that names the offset; nothing reads past the end.
class Input {
public:
    explicit Input(std::span<const std::uint8_t> bytes)
        : bytes(bytes) { }

    std::size_t Offset() const { return offset; }
    std::size_t Remaining() const { return bytes.size() - offset; }
    bool AtEnd() const { return offset == bytes.size(); }

    Engine::Result<std::uint8_t> ReadByte();
    // A little-endian integer or IEEE-754 value of sizeof(T) bytes.
    template<typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
        Engine::Result<T> Read();
    // A LengthPrefixedString: a 7-bit variable-length byte count, then that many UTF-8 bytes.
    Engine::Result<std::string> ReadString();
    // One character as its UTF-8 sequence.
    Engine::Result<char32_t> ReadChar();

    // An error about the stream at the current offset.
    Engine::Error Fail(std::string_view what) const { return FailAt(offset, what); }
    static Engine::Error FailAt(std::size_t offset, std::string_view what);

private:
    Engine::Result<std::uint64_t> ReadBits(std::size_t size);
    Engine::Result<std::uint32_t> ReadLength();

    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

template<typename T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
    Engine::Result<T> Input::Read()
{
    auto bits = KELVARA_TRY(ReadBits(sizeof(T)));
    if constexpr (std::is_floating_point_v<T>) {
        using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
        return std::bit_cast<T>(static_cast<Bits>(bits));
    } else {
        return static_cast<T>(bits);
    }
}

}
