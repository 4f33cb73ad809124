#pragma once

#include "engine/core/Result.h"
#include "engine/nrbf/ClassMap.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Controller::Save {

// The base of every stored record. `fileName` names the record's file (without ".data") and is
// set at construction.
class Serialize {
public:
    // The library every stored class names: a fixed text for the application's code module.
    static constexpr std::string_view LIBRARY_NAME = "Kelvara, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

    explicit Serialize(std::string fileName = {})
        : fileName(std::move(fileName)) { }
    virtual ~Serialize() = default;
    Serialize(const Serialize&) = default;
    Serialize(Serialize&&) = default;
    Serialize& operator=(const Serialize&) = default;
    Serialize& operator=(Serialize&&) = default;

    // The record as one whole MS-NRBF stream, the content of its file.
    virtual Engine::Result<std::vector<std::uint8_t>> Encode() const = 0;

    // Whether `name` can name a file inside a record folder: not empty, not "." or "..", and
    // without folder separators or control characters. Decoding refuses a stored file name that is
    // not plain, so a damaged or crafted file can never steer a later write out of its folder.
    static bool IsPlainFileName(std::string_view name);
    // Accepts a file name read from a stream: plain, or empty when the stream left it out.
    static Engine::Result<void> CheckStoredFileName(std::string_view name);

    // The members every record inherits, stored after the record's own: "fileName".
    static const Nrbf::ClassMap<Serialize>& Members();

    bool operator==(const Serialize&) const = default;

    std::string fileName;
};

}
