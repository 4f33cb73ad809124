#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace Engine {

// The names and numbers of an enumeration's values, so that files may write "HoldIn" instead of 1
// and a number that names no value is refused. Specialise through KELVARA_ENUM_NAMES (values
// numbered 0..N-1 in order) or KELVARA_ENUM_NUMBERED (explicit numbers).
template<typename E>
struct EnumNames {
    static constexpr bool defined = false;
};

template<typename E>
struct EnumEntry {
    std::string_view name;
    E value;
};

template<typename E, std::size_t N>
constexpr std::array<EnumEntry<E>, N> NumberedInOrder(const std::string_view (&names)[N])
{
    std::array<EnumEntry<E>, N> entries {};
    for (std::size_t i = 0; i < N; ++i)
        entries[i] = { names[i], static_cast<E>(i) };
    return entries;
}

#define KELVARA_ENUM_NAMES(Enum, ...)                                         \
    template<>                                                                \
    struct Engine::EnumNames<Enum> {                                          \
        static constexpr bool defined = true;                                 \
        static constexpr std::string_view names[] = { __VA_ARGS__ };          \
        static constexpr auto entries = Engine::NumberedInOrder<Enum>(names); \
    };

// KELVARA_ENUM_NUMBERED(Lang, { "English", Lang::English }, { "Russian", Lang::Russian })
#define KELVARA_ENUM_NUMBERED(Enum, ...)                                      \
    template<>                                                                \
    struct Engine::EnumNames<Enum> {                                          \
        static constexpr bool defined = true;                                 \
        static constexpr Engine::EnumEntry<Enum> entries[] = { __VA_ARGS__ }; \
    };

}
