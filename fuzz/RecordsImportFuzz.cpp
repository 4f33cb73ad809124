// libFuzzer target for reading a records backup (kelvara-records import). Besides not crashing or
// throwing, it checks that every file an accepted backup would write decodes as its folder's kind
// and encodes back to the same bytes, as the application would read and rewrite it (the own
// patterns file likewise).

#include "app/own/PatternFile.h"
#include "app/store/Diagram.h"
#include "app/store/Training.h"
#include "app/store/User.h"
#include "tools/records/RecordsImport.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace Controller::Save;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "records import fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

template<typename Record>
void CheckFile(const Records::RecordsImport::File& file)
{
    auto record = Record::Decode(file.bytes);
    if (!record)
        Fail("an imported file does not decode:", file.path + ": " + record.GetError().message);
    auto again = record->Encode();
    if (!again || *again != file.bytes)
        Fail("an imported file is not what the application writes:", file.path);
}

void CheckPatterns(const Records::RecordsImport::File& file)
{
    std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
    auto set = Own::PatternFile::Decode(text);
    if (!set)
        Fail("the imported patterns file does not decode:", set.GetError().message);
    if (Own::PatternFile::Encode(*set) != text)
        Fail("the imported patterns file is not what the application writes");
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto import = Records::RecordsImport::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!import)
        return 0;
    for (const auto& file : import->files) {
        if (file.path.starts_with("Save/Trainings/"))
            CheckFile<Training>(file);
        else if (file.path.starts_with("Save/User/"))
            CheckFile<User>(file);
        else if (file.path.starts_with("Save/Diagram/"))
            CheckFile<Diagram>(file);
        else if (file.path == "OwnPatterns.json")
            CheckPatterns(file);
        else
            Fail("an imported file outside the record folders:", file.path);
    }
    return 0;
}
