#include "app/store/Diagram.h"

#include "app/store/NrbfReader.h"
#include "app/store/NrbfRecordView.h"
#include "app/store/NrbfWriter.h"

namespace Controller::Save {

namespace {

const std::shared_ptr<const NrbfClassInfo>& DiagramClass()
{
    using P = NrbfPrimitiveType;
    static const auto info = std::make_shared<const NrbfClassInfo>(NrbfClassInfo {
        std::string(Diagram::CLASS_NAME),
        std::string(Serialize::LIBRARY_NAME),
        { "date", "value", "name", "fileName" },
        {
            NrbfMemberType::Primitive(P::Int64),
            NrbfMemberType::Primitive(P::Single),
            NrbfMemberType::String(),
            NrbfMemberType::String(),
        },
    });
    return info;
}

}

NrbfObject Diagram::ToNrbf() const
{
    return NrbfObject { DiagramClass(), { date, value, name, fileName } };
}

Engine::Result<Diagram> Diagram::FromNrbf(const NrbfDocument& document)
{
    auto view = KELVARA_TRY(NrbfRecordView::Open(document, CLASS_NAME));
    Diagram record;
    KELVARA_TRY_VOID(view.Read("date", record.date));
    KELVARA_TRY_VOID(view.Read("value", record.value));
    KELVARA_TRY_VOID(view.Read("name", record.name));
    KELVARA_TRY_VOID(view.Read("fileName", record.fileName));
    KELVARA_TRY_VOID(CheckStoredFileName(record.fileName));
    return record;
}

Engine::Result<std::vector<std::uint8_t>> Diagram::Encode() const
{
    return NrbfWriter::Write(ToNrbf());
}

Engine::Result<Diagram> Diagram::Decode(std::span<const std::uint8_t> bytes)
{
    auto document = KELVARA_TRY(NrbfReader::Read(bytes));
    return FromNrbf(document);
}

}
