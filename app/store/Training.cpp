#include "app/store/Training.h"

#include "app/store/NrbfReader.h"
#include "app/store/NrbfRecordView.h"
#include "app/store/NrbfWriter.h"

namespace Controller::Save {

namespace {

const std::shared_ptr<const NrbfClassInfo>& TrainingClass()
{
    using P = NrbfPrimitiveType;
    static const auto info = std::make_shared<const NrbfClassInfo>(NrbfClassInfo {
        std::string(Training::CLASS_NAME),
        std::string(Serialize::LIBRARY_NAME),
        { "level", "isOpen", "isSelected", "isReached", "fileName" },
        {
            NrbfMemberType::Primitive(P::Int32),
            NrbfMemberType::Primitive(P::Boolean),
            NrbfMemberType::Primitive(P::Boolean),
            NrbfMemberType::Primitive(P::Boolean),
            NrbfMemberType::String(),
        },
    });
    return info;
}

}

NrbfObject Training::ToNrbf() const
{
    return NrbfObject { TrainingClass(), { level, isOpen, isSelected, isReached, fileName } };
}

Engine::Result<Training> Training::FromNrbf(const NrbfDocument& document)
{
    auto view = KELVARA_TRY(NrbfRecordView::Open(document, CLASS_NAME));
    Training record;
    KELVARA_TRY_VOID(view.Read("level", record.level));
    KELVARA_TRY_VOID(view.Read("isOpen", record.isOpen));
    KELVARA_TRY_VOID(view.Read("isSelected", record.isSelected));
    KELVARA_TRY_VOID(view.Read("isReached", record.isReached));
    KELVARA_TRY_VOID(view.Read("fileName", record.fileName));
    KELVARA_TRY_VOID(CheckStoredFileName(record.fileName));
    return record;
}

Engine::Result<std::vector<std::uint8_t>> Training::Encode() const
{
    return NrbfWriter::Write(ToNrbf());
}

Engine::Result<Training> Training::Decode(std::span<const std::uint8_t> bytes)
{
    auto document = KELVARA_TRY(NrbfReader::Read(bytes));
    return FromNrbf(document);
}

}
