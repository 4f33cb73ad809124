// kelvara-steps FILE: rewrites the step list of FILE (docs/automation.md) from the script
// runner's step table.
#include "engine/services/AtomicFile.h"
#include "engine/services/RegularFile.h"
#include "tools/steps/StepsDoc.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: kelvara-steps FILE (rewrites the step list of FILE, docs/automation.md)\n";
        return 2;
    }
    std::filesystem::path file = argv[1];
    // The document is a few pages; the cap only keeps a wrong argument from filling the memory.
    auto text = Engine::RegularFile::Read(file, 1 << 20);
    if (!text) {
        std::cerr << "kelvara-steps: " << text.GetError().message << '\n';
        return 2;
    }
    auto filled = Steps::StepsDoc::Fill(*text);
    if (!filled) {
        std::cerr << "kelvara-steps: " << file.string() << ": " << filled.GetError().message << '\n';
        return 2;
    }
    if (*filled == *text)
        return 0;
    if (auto written = Engine::AtomicFile::Write(file, std::string_view(*filled)); !written) {
        std::cerr << "kelvara-steps: " << written.GetError().message << '\n';
        return 2;
    }
    return 0;
}
