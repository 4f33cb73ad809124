#include "app/store/User.h"

#include "app/store/NrbfReader.h"
#include "app/store/NrbfRecordView.h"
#include "app/store/NrbfWriter.h"

namespace Controller::Save {

namespace {

const std::shared_ptr<const NrbfClassInfo>& UserClass()
{
    using P = NrbfPrimitiveType;
    static const auto info = std::make_shared<const NrbfClassInfo>(NrbfClassInfo {
        std::string(User::CLASS_NAME),
        std::string(Serialize::LIBRARY_NAME),
        { "lastSession", "isLevelUpdate", "installDay", "amountTrainingTime", "trainingDay", "experience",
            "trainingCount", "countDown", "isTrainingDaysUpdate", "isTip", "name", "fileName" },
        {
            NrbfMemberType::Primitive(P::Int64),
            NrbfMemberType::Primitive(P::Boolean),
            NrbfMemberType::Primitive(P::Int64),
            NrbfMemberType::Primitive(P::Single),
            NrbfMemberType::Primitive(P::Int32),
            NrbfMemberType::Primitive(P::Int32),
            NrbfMemberType::Primitive(P::Int32),
            NrbfMemberType::Class(std::string(User::COUNT_DOWN_CLASS_NAME), std::string(Serialize::LIBRARY_NAME)),
            NrbfMemberType::Primitive(P::Boolean),
            NrbfMemberType::Primitive(P::Boolean),
            NrbfMemberType::String(),
            NrbfMemberType::String(),
        },
    });
    return info;
}

}

NrbfObject User::ToNrbf() const
{
    NrbfValue storedName = name ? NrbfValue(*name) : NrbfValue(NrbfNull {});
    auto storedCountDown = NrbfObject::Enumeration(std::string(COUNT_DOWN_CLASS_NAME), std::string(LIBRARY_NAME),
        static_cast<std::int32_t>(countDown));
    return NrbfObject { UserClass(),
        { lastSession, isLevelUpdate, installDay, amountTrainingTime, trainingDay, experience, trainingCount,
            std::move(storedCountDown), isTrainingDaysUpdate, isTip, std::move(storedName), fileName } };
}

Engine::Result<User> User::FromNrbf(const NrbfDocument& document)
{
    auto view = KELVARA_TRY(NrbfRecordView::Open(document, CLASS_NAME));
    User record;
    KELVARA_TRY_VOID(view.Read("lastSession", record.lastSession));
    KELVARA_TRY_VOID(view.Read("isLevelUpdate", record.isLevelUpdate));
    KELVARA_TRY_VOID(view.Read("installDay", record.installDay));
    KELVARA_TRY_VOID(view.Read("amountTrainingTime", record.amountTrainingTime));
    KELVARA_TRY_VOID(view.Read("trainingDay", record.trainingDay));
    KELVARA_TRY_VOID(view.Read("experience", record.experience));
    KELVARA_TRY_VOID(view.Read("trainingCount", record.trainingCount));
    KELVARA_TRY_VOID(view.ReadEnumeration("countDown", COUNT_DOWN_CLASS_NAME, record.countDown));
    KELVARA_TRY_VOID(view.Read("isTrainingDaysUpdate", record.isTrainingDaysUpdate));
    KELVARA_TRY_VOID(view.Read("isTip", record.isTip));
    KELVARA_TRY_VOID(view.Read("name", record.name));
    KELVARA_TRY_VOID(view.Read("fileName", record.fileName));
    KELVARA_TRY_VOID(CheckStoredFileName(record.fileName));
    return record;
}

Engine::Result<std::vector<std::uint8_t>> User::Encode() const
{
    return NrbfWriter::Write(ToNrbf());
}

Engine::Result<User> User::Decode(std::span<const std::uint8_t> bytes)
{
    auto document = KELVARA_TRY(NrbfReader::Read(bytes));
    return FromNrbf(document);
}

}
