/*
 * Describes the member that all records inherit and checks whether a name can serve as a file
 * name.
 */
#include "app/store/Serialize.h"

namespace Controller::Save {

const Nrbf::ClassMap<Serialize>& Serialize::Members()
{
    static const auto members = Nrbf::ClassMap<Serialize>().String("fileName", &Serialize::fileName);
    return members;
}

bool Serialize::IsPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is -61 and would pass for a control
        // character; unsigned it is 195.
        auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

Engine::Result<void> Serialize::CheckStoredFileName(std::string_view name)
{
    if (name.empty() || IsPlainFileName(name))
        return {};
    return Engine::MakeError("the record's file name \"" + std::string(name) + "\" is not a plain file name");
}

}
