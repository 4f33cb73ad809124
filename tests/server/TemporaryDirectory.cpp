/*
 * Creates a uniquely named directory with mkdtemp and deletes its whole tree on destruction.
 */
#include "tests/server/TemporaryDirectory.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Server::TestSupport {

TemporaryDirectory::TemporaryDirectory()
{
    // mkdtemp replaces the X characters in place, so this string ends up holding the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-server-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}
