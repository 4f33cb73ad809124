#pragma once

#include "app/store/Serialize.h"
#include "engine/core/Result.h"
#include "engine/nrbf/Document.h"
#include "engine/nrbf/Object.h"
#include "engine/nrbf/Reader.h"
#include "engine/nrbf/Writer.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Controller::Save {

// The stored form of a record kind T, taken from the one description of its members,
// T::Members() (a Nrbf::ClassMap<T> that ends with the members T inherits from Serialize). Every
// record kind derives from StoredRecord<itself>.
template<typename T>
class StoredRecord : public Serialize {
public:
    explicit StoredRecord(std::string fileName = {})
        : Serialize(std::move(fileName)) { }

    // The record as the stored object, members in stored order.
    Nrbf::Object ToNrbf() const { return T::Members().ToObject(static_cast<const T&>(*this)); }
    // The record held by the root of `document`; members it lacks keep their defaults. A stored
    // file name that is not plain is refused.
    static Engine::Result<T> FromNrbf(const Nrbf::Document& document)
    {
        T record;
        KELVARA_TRY_VOID(T::Members().Read(document, record));
        KELVARA_TRY_VOID(CheckStoredFileName(record.fileName));
        return record;
    }

    Engine::Result<std::vector<std::uint8_t>> Encode() const override { return Nrbf::Writer::Write(ToNrbf()); }
    static Engine::Result<T> Decode(std::span<const std::uint8_t> bytes)
    {
        auto document = KELVARA_TRY(Nrbf::Reader::Read(bytes));
        return FromNrbf(document);
    }

    bool operator==(const StoredRecord&) const = default;
};

}
