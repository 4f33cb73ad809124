#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace Levels {

// The kelvara-levels command line: loads the level files through the application's own loader
// and writes docs/levels.md from its template, or checks that the written file is current.
class LevelsTool {
public:
    // What `make levels-doc` runs; named in the message of a failed check.
    static constexpr const char* REGENERATE = "make levels-doc";

    // Returns the exit status: 0; 1 when a level file does not load or the checked file differs;
    // 2 for a usage or input/output error.
    static int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
    static std::string Usage();
};

}
