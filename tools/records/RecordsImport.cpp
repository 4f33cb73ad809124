#include "tools/records/RecordsImport.h"

#include "app/own/OwnPatterns.h"
#include "app/own/PatternFile.h"
#include "app/store/Diagram.h"
#include "app/store/RecordFile.h"
#include "app/store/Training.h"
#include "app/store/User.h"
#include "engine/nrbf/Object.h"
#include "engine/nrbf/Writer.h"
#include "engine/services/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

namespace Records {

using Controller::Save::Diagram;
using Controller::Save::RecordFile;
using Controller::Save::Serialize;
using Controller::Save::Training;
using Controller::Save::User;
using Json = nlohmann::json;

namespace {

// A JSON value as a message shows it: short, so that a huge value does not flood the terminal.
std::string Shown(const Json& value)
{
    std::string text = value.dump();
    // Up to 40 characters are shown whole; longer text keeps its first 37 and gains "...", which
    // makes 40 again.
    return text.size() <= 40 ? text : text.substr(0, 37) + "...";
}

template<typename T>
Engine::Result<Nrbf::Value> WholeNumber(const Json& value)
{
    constexpr auto low = std::numeric_limits<T>::min();
    constexpr auto high = std::numeric_limits<T>::max();
    bool fits = false;
    // nlohmann parses non-negative integers as unsigned and negative ones as signed, so each is
    // compared in its own type: 18446744073709551615 read as signed would become -1 and pass the
    // upper bound. is_number_integer is also true for unsigned values, hence the order. A float
    // such as 3.0 matches neither branch and is refused.
    if (value.is_number_unsigned())
        fits = value.get<std::uint64_t>() <= std::uint64_t(high);
    else if (value.is_number_integer())
        fits = value.get<std::int64_t>() >= low && value.get<std::int64_t>() <= high;
    if (!fits)
        return Engine::MakeError("needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not " + Shown(value));
    // The range check above makes both the signed 64-bit read and the cast to T lossless.
    return Nrbf::Value(T(value.get<std::int64_t>()));
}

// The export writes a float as the shortest decimal that reads back as that float; reading that
// decimal as a float (not rounding a double) gives the float back.
Engine::Result<Nrbf::Value> SingleNumber(const Json& value)
{
    // A value that is not a number becomes NaN, so the one test below refuses wrong types together
    // with numbers out of range.
    double number = value.is_number() ? value.get<double>() : std::nan("");
    if (!std::isfinite(number) || std::fabs(number) > double(std::numeric_limits<float>::max()))
        return Engine::MakeError("needs a number that fits a 32-bit float, not " + Shown(value));
    // The shortest form of a double takes at most 24 characters, so the buffer is large enough and
    // the error code is not looked at.
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, number).ptr;
    float single = 0;
    std::from_chars(text, end, single);
    return Nrbf::Value(single);
}

// The stored value of one member from its JSON value, by the member's declared type: what the
// dump shows for each type read back.
Engine::Result<Nrbf::Value> MemberValue(const Json& value, const Nrbf::MemberType& type, const std::string& library)
{
    // Each branch checks the JSON type before calling get, which throws on a mismatch. Types
    // without a branch fall out of the switches to the refusal at the end.
    switch (type.binaryType) {
    case Nrbf::BinaryType::Primitive:
        switch (type.primitiveType) {
        case Nrbf::PrimitiveType::Boolean:
            if (!value.is_boolean())
                return Engine::MakeError("needs true or false, not " + Shown(value));
            return Nrbf::Value(value.get<bool>());
        case Nrbf::PrimitiveType::Int32:
            return WholeNumber<std::int32_t>(value);
        case Nrbf::PrimitiveType::Int64:
            return WholeNumber<std::int64_t>(value);
        case Nrbf::PrimitiveType::Single:
            return SingleNumber(value);
        default:
            break;
        }
        break;
    case Nrbf::BinaryType::String:
        if (value.is_null())
            return Nrbf::Value(Nrbf::Null {});
        if (!value.is_string())
            return Engine::MakeError("needs a text or null, not " + Shown(value));
        return Nrbf::Value(value.get<std::string>());
    case Nrbf::BinaryType::Class: {
        // The only class members records hold are enumerations, shown as their number.
        auto number = WholeNumber<std::int32_t>(value);
        // WholeNumber was asked for an int32_t, so the std::get below finds that type. An
        // enumeration without a library of its own takes the library of the record's class.
        if (!number)
            return number;
        return Nrbf::Value(Nrbf::Object::Enumeration(type.className, type.libraryName.empty() ? library : type.libraryName,
            std::get<std::int32_t>(*number)));
    }
    default:
        break;
    }
    return Engine::MakeError("has a type that cannot be imported");
}

// One record of kind T from its JSON object, checked by decoding it as the application would.
template<typename T>
Engine::Result<T> RecordFrom(const Json& json)
{
    if (!json.is_object())
        return Engine::MakeError("needs an object of members, not " + Shown(json));
    // The class description supplies names, types and order: values[i] belongs to memberNames[i],
    // so the loop must push exactly one value per member or return.
    auto info = T::Members().Info();
    Nrbf::Object stored { info, {} };
    for (std::size_t i = 0; i < info->memberNames.size(); ++i) {
        const std::string& name = info->memberNames[i];
        auto found = json.find(name);
        if (found == json.end())
            return Engine::MakeError("has no \"" + name + "\"");
        auto value = MemberValue(*found, info->memberTypes[i], info->libraryName);
        if (!value)
            return Engine::MakeError("\"" + name + "\" " + value.GetError().message);
        stored.values.push_back(std::move(*value));
    }
    // Encoding and decoding at once lets T::Decode judge the values, so what it refuses in a
    // stored file is refused here too.
    auto bytes = KELVARA_TRY(Nrbf::Writer::Write(stored));
    T record = KELVARA_TRY(T::Decode(bytes));
    // A stored record that left its file name out is named after the file it came from, as the
    // application names it when it reads that file.
    auto file = json.find("file");
    if (record.fileName.empty() && file != json.end() && file->is_string()) {
        // "Save/Trainings/12.data" gives the name "12"; a path with another extension leaves the
        // name as it is for the check below.
        std::filesystem::path path(file->get<std::string>());
        if (path.extension() == RecordFile::EXTENSION)
            record.fileName = path.stem().string();
    }
    // ParseKind puts this name into a path under Save/, so it has to be checked before it gets
    // there.
    if (!Serialize::IsPlainFileName(record.fileName))
        return Engine::MakeError("\"fileName\" needs a plain file name, not " + Shown(Json(record.fileName)));
    return record;
}

// A level record lives in the file named by its level; any other name would give the level a
// second record beside the one the application writes.
Engine::Result<void> CheckName(const Training& record)
{
    // The comparison is between texts, so "012" does not match level 12.
    if (record.fileName != std::to_string(record.level))
        return Engine::MakeError("\"fileName\" needs to be the level, \"" + std::to_string(record.level) + "\", not \"" + record.fileName + "\"");
    return {};
}
// User and Diagram records arrive here as their base class; for a Training the overload above is
// the closer match.
Engine::Result<void> CheckName(const Serialize&) { return {}; }

// Appends the files of one kind to import. An error can leave earlier files in it; Parse then
// returns the error and drops import.
template<typename T>
Engine::Result<void> ParseKind(const Json& document, const std::string& folder, std::set<std::string>& paths, RecordsImport& import)
{
    auto list = document.find(folder);
    if (list == document.end() || !list->is_array())
        return Engine::MakeError("needs a list \"" + folder + "\" of records");
    for (std::size_t i = 0; i < list->size(); ++i) {
        std::string where = folder + "[" + std::to_string(i) + "]: ";
        auto record = RecordFrom<T>((*list)[i]);
        if (!record)
            return Engine::MakeError(where + record.GetError().message);
        if (auto named = CheckName(*record); !named)
            return Engine::MakeError(where + named.GetError().message);
        std::string path = "Save/" + folder + "/" + record->fileName + std::string(RecordFile::EXTENSION);
        // The set is shared by the three kinds, but the folder is part of the path, so a "1" in
        // User and a "1" in Diagram do not clash. A repeat within one folder would overwrite the
        // first record when written.
        if (!paths.insert(path).second)
            return Engine::MakeError(where + "a second record for " + path);
        // Encoded from the record and not kept from RecordFrom's bytes, because RecordFrom may
        // have filled in the file name after those were made.
        auto bytes = record->Encode();
        if (!bytes)
            return Engine::MakeError(where + bytes.GetError().message);
        if (bytes->size() > RecordFile::MAX_SIZE)
            return Engine::MakeError(where + "larger than any record the application reads");
        import.files.push_back({ path, std::move(*bytes) });
    }
    return {};
}

// Parse takes these by index and pairs them with Training, User and Diagram, so the order matters.
// The names serve both as folders under Save/ and as keys in the backup.
constexpr const char* FOLDERS[] = { "Trainings", "User", "Diagram" };

}

Engine::Result<RecordsImport> RecordsImport::Parse(std::string_view text)
{
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without the tag.
        std::string message = error.what();
        if (auto tag = message.find("] "); message.starts_with("[json.exception") && tag != std::string::npos)
            message.erase(0, tag + 2);
        return Engine::MakeError("not JSON: " + message);
    }
    if (!document.is_object())
        return Engine::MakeError("needs a JSON object with the lists \"Trainings\", \"User\" and \"Diagram\"");
    RecordsImport import;
    std::set<std::string> paths;
    try {
        KELVARA_TRY_VOID(ParseKind<Training>(document, FOLDERS[0], paths, import));
        KELVARA_TRY_VOID(ParseKind<User>(document, FOLDERS[1], paths, import));
        KELVARA_TRY_VOID(ParseKind<Diagram>(document, FOLDERS[2], paths, import));
        auto patterns = document.find("Patterns");
        if (patterns != document.end() && !patterns->is_null()) {
            auto set = Own::PatternFile::Decode(patterns->dump());
            if (!set)
                return Engine::MakeError("Patterns: " + set.GetError().message);
            std::string encoded = Own::PatternFile::Encode(*set);
            import.files.push_back({ std::string(Own::OwnPatterns::FILE_NAME), std::vector<std::uint8_t>(encoded.begin(), encoded.end()) });
        }
    } catch (const Json::exception& error) {
        // Every access above checks the type first; this only keeps a missed case from ending the
        // process.
        return Engine::MakeError(std::string("unexpected content: ") + error.what());
    }
    return import;
}

bool RecordsImport::HasPatterns() const
{
    return !files.empty() && files.back().path == Own::OwnPatterns::FILE_NAME;
}

Engine::Result<std::vector<std::filesystem::path>> RecordsImport::ExistingRecords(const std::filesystem::path& dataDirectory)
{
    std::vector<std::filesystem::path> existing;
    for (const char* folder : FOLDERS) {
        std::filesystem::path directory = dataDirectory / "Save" / folder;
        std::error_code error;
        // A folder that does not exist yet holds no records.
        if (!std::filesystem::exists(directory, error))
            continue;
        auto files = KELVARA_TRY(RecordFile::List(directory));
        existing.insert(existing.end(), files.begin(), files.end());
    }
    std::sort(existing.begin(), existing.end());
    return existing;
}

Engine::Result<void> RecordsImport::Write(const std::filesystem::path& dataDirectory, const std::vector<std::filesystem::path>& replaced) const
{
    for (const char* folder : FOLDERS) {
        auto directory = dataDirectory / "Save" / folder;
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        if (error)
            return Engine::MakeError("cannot make " + directory.string() + ": " + error.message());
        // An import killed before its renames left its temporary files; they go before this one
        // adds its own.
        RecordFile::RemoveStaleTemporaries(directory);
    }
    std::vector<Engine::AtomicFile::Replacement> batch;
    std::set<std::filesystem::path> written;
    for (const auto& file : files) {
        std::filesystem::path path = dataDirectory / file.path;
        batch.push_back({ path, file.bytes });
        written.insert(path.lexically_normal());
    }
    KELVARA_TRY_VOID(Engine::AtomicFile::WriteBatch(batch));
    for (const auto& file : replaced) {
        if (!written.contains(file.lexically_normal()))
            KELVARA_TRY_VOID(RecordFile::Remove(file));
    }
    return {};
}

}
