#pragma once

#include "engine/scene/EnumNames.h"

#include <string_view>

namespace Engine {

// The device languages the runtime names. The numbers are the ones text assets store and are
// fixed: they leave gaps for languages the runtime does not name, and files may write either a
// number or a name.
enum class SystemLanguage {
    Arabic = 1,
    Belarusian = 3,
    Chinese = 6,
    English = 10,
    French = 14,
    German = 15,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Polish = 27,
    Portuguese = 28,
    Russian = 30,
    Spanish = 34,
    Turkish = 37,
    Ukrainian = 38,
    Unknown = 42,
    Kazakh = 44,
};

// The language of a lower-case ISO 639-1 code ("ru"); Unknown for codes not listed.
SystemLanguage SystemLanguageFromCode(std::string_view code);

}

KELVARA_ENUM_NUMBERED(Engine::SystemLanguage,
    { "Arabic", Engine::SystemLanguage::Arabic }, { "Belarusian", Engine::SystemLanguage::Belarusian },
    { "Chinese", Engine::SystemLanguage::Chinese }, { "English", Engine::SystemLanguage::English },
    { "French", Engine::SystemLanguage::French }, { "German", Engine::SystemLanguage::German },
    { "Italian", Engine::SystemLanguage::Italian }, { "Japanese", Engine::SystemLanguage::Japanese },
    { "Korean", Engine::SystemLanguage::Korean }, { "Polish", Engine::SystemLanguage::Polish },
    { "Portuguese", Engine::SystemLanguage::Portuguese }, { "Russian", Engine::SystemLanguage::Russian },
    { "Spanish", Engine::SystemLanguage::Spanish }, { "Turkish", Engine::SystemLanguage::Turkish },
    { "Ukrainian", Engine::SystemLanguage::Ukrainian }, { "Unknown", Engine::SystemLanguage::Unknown },
    { "Kazakh", Engine::SystemLanguage::Kazakh })
