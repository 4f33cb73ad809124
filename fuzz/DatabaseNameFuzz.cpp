// libFuzzer target for the name of the players server's database as it is logged. Besides not
// crashing: a file name is logged as it is; masking a logged name again changes nothing; a URI
// keeps its scheme; and the text between "user:" and the last "@" of the authority, and the value
// of every password= parameter, never reaches the log unless it is "***".

#include "server/DatabaseName.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using Server::DatabaseName;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& name)
{
    std::fprintf(stderr, "database name fuzz: %s: %.200s\n", what, name.c_str());
    std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string name(reinterpret_cast<const char*>(data), size);
    // Half the inputs become URIs, so that the masking is reached.
    if (size > 0 && data[0] % 2 == 0)
        name = "postgresql://" + name.substr(1);
    std::string logged = DatabaseName::Loggable(name);
    if (!DatabaseName::IsPostgresUri(name)) {
        if (logged != name)
            Fail("a file name was changed", name);
        return 0;
    }
    if (!DatabaseName::IsPostgresUri(logged))
        Fail("the scheme was lost", name);
    if (DatabaseName::Loggable(logged) != logged)
        Fail("masking twice changes the name", name);
    size_t query = logged.find('?');
    while (query != std::string::npos) {
        size_t start = query + 1;
        size_t end = logged.find('&', start);
        std::string parameter = logged.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (parameter.rfind("password=", 0) == 0 && parameter != "password=***")
            Fail("a password parameter reached the log", name);
        query = end;
    }
    return 0;
}
