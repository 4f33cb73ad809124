/*
 * Reads the basic values of a record stream from a byte span, moving one shared offset forward.
 * Each method checks the remaining bytes before it touches them and reports failure as an
 * Engine::Error with a byte position. ReadString builds on ReadLength, and the typed Read template
 * in the header builds on ReadBits.
 */
#include "engine/nrbf/Input.h"

#include "engine/core/Utf8Sequence.h"

namespace Nrbf {

Engine::Error Input::FailAt(std::size_t offset, std::string_view what)
{
    return Engine::MakeError("bad record stream at byte " + std::to_string(offset) + ": " + std::string(what));
}

Engine::Result<std::uint8_t> Input::ReadByte()
{
    if (AtEnd())
        return Fail("the stream ends early");
    return bytes[offset++];
}

Engine::Result<std::uint64_t> Input::ReadBits(std::size_t size)
{
    if (Remaining() < size)
        return Fail("the stream ends inside a " + std::to_string(size) + "-byte value");
    std::uint64_t bits = 0;
    // Assembling the value by shifts makes the result independent of the machine's byte order.
    for (std::size_t i = 0; i < size; ++i)
        bits |= std::uint64_t(bytes[offset + i]) << (8 * i);
    offset += size;
    return bits;
}

// Seven bits per byte, lowest first, with the high bit meaning that more follow: AC 02 gives 0x2C
// + (2 << 7) = 300.
Engine::Result<std::uint32_t> Input::ReadLength()
{
    std::size_t start = offset;
    std::uint32_t length = 0;
    for (int i = 0; i < 5; ++i) {
        if (AtEnd())
            return Fail("the stream ends inside a string length");
        std::uint8_t byte = bytes[offset++];
        // Four bytes give 28 bits, so the fifth may add only three, and no continuation bit.
        if (i == 4 && byte > 0x07)
            return FailAt(start, "a string length exceeds 2^31 - 1 bytes");
        length |= std::uint32_t(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0)
            return length;
    }
    return FailAt(start, "a string length exceeds 2^31 - 1 bytes");
}

Engine::Result<std::string> Input::ReadString()
{
    std::size_t start = offset;
    auto length = KELVARA_TRY(ReadLength());
    // Checked before the string is built, so a damaged length cannot cause a huge allocation.
    if (length > Remaining()) {
        return FailAt(start, "a string of " + std::to_string(length) + " bytes runs past the end (" + std::to_string(Remaining()) + " bytes left)");
    }
    std::string text(reinterpret_cast<const char*>(bytes.data() + offset), length);
    if (!Engine::Utf8::IsValid(text))
        return Fail("a string is not valid UTF-8");
    offset += length;
    return text;
}

Engine::Result<char32_t> Input::ReadChar()
{
    std::string_view rest(reinterpret_cast<const char*>(bytes.data() + offset), Remaining());
    Engine::Utf8::Sequence character = Engine::Utf8::First(rest);
    if (character.length == 0)
        return Fail(AtEnd() ? "the stream ends inside a character" : "a character is not valid UTF-8");
    offset += character.length;
    return character.codePoint;
}

}
