// libFuzzer target for the record reader. Besides not crashing, it checks that whatever the reader
// accepts survives a write and a second read unchanged.

#include "app/store/Diagram.h"
#include "app/store/Training.h"
#include "app/store/User.h"
#include "engine/nrbf/Reader.h"
#include "engine/nrbf/Writer.h"

#include <cstdio>
#include <cstdlib>

using namespace Controller::Save;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "nrbf fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

// A decoded record must encode, and its encoding must decode to a record that encodes the same.
template<typename Record>
void CheckRecordIsStable(std::span<const std::uint8_t> bytes)
{
    auto record = Record::Decode(bytes);
    if (!record)
        return;
    auto first = record->Encode();
    if (!first)
        Fail("a decoded record does not encode:", first.GetError().message);
    auto again = Record::Decode(*first);
    if (!again)
        Fail("an encoded record does not decode:", again.GetError().message);
    auto second = again->Encode();
    if (!second || *second != *first)
        Fail("a record changes across a second round trip");
}

// The writer may refuse a tree the reader built (references, arrays), but what it writes must read
// back to a tree that writes the same bytes.
void CheckDocumentIsStable(const Nrbf::Document& document)
{
    auto written = Nrbf::Writer::Write(*document.Root());
    if (!written)
        return;
    auto reread = Nrbf::Reader::Read(*written);
    if (!reread)
        Fail("the writer's output does not read:", reread.GetError().message);
    auto rewritten = Nrbf::Writer::Write(*reread->Root());
    if (!rewritten || *rewritten != *written)
        Fail("a document changes across a second round trip");
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> bytes(data, size);
    auto document = Nrbf::Reader::Read(bytes);
    if (document)
        CheckDocumentIsStable(*document);
    CheckRecordIsStable<Training>(bytes);
    CheckRecordIsStable<User>(bytes);
    CheckRecordIsStable<Diagram>(bytes);
    return 0;
}
