#pragma once

#include <string>
#include <string_view>

namespace Server {

// What the players server is told to keep its table in: a PostgreSQL connection URI
// (postgresql://... or postgres://...) or the name of an SQLite file.
class DatabaseName {
public:
    static bool IsPostgresUri(std::string_view database);
    // `database` fit for a log: the password of a URI (user:PASSWORD@, and the value of every
    // password= parameter) shows as ***; a file name is shown as it is.
    static std::string Loggable(std::string_view database);
};

}
