/*
 * Tells PostgreSQL URIs from file names by their prefix, and masks passwords in a copy of the URI,
 * first before the host and then among the query parameters.
 */
#include "server/DatabaseName.h"

namespace Server {

bool DatabaseName::IsPostgresUri(std::string_view database)
{
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::string DatabaseName::Loggable(std::string_view database)
{
    if (!IsPostgresUri(database))
        return std::string(database);
    std::string masked(database);
    size_t authority = masked.find("://") + 3;
    // Bounding the search here keeps an @ in the path or the query from being taken for the end of
    // the user information.
    size_t authorityEnd = masked.find_first_of("/?", authority);
    // The last @ ends the user information, so a password with an unescaped @ is hidden whole.
    size_t at = masked.rfind('@', authorityEnd == std::string::npos ? masked.size() : authorityEnd);
    if (at != std::string::npos && at >= authority) {
        size_t colon = masked.find(':', authority);
        if (colon != std::string::npos && colon < at)
            masked.replace(colon + 1, at - colon - 1, "***");
    }
    size_t query = masked.find('?');
    while (query != std::string::npos) {
        size_t start = query + 1;
        size_t end = masked.find('&', start);
        std::string_view parameter = std::string_view(masked).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (parameter.starts_with("password=")) {
            masked.replace(start + 9, parameter.size() - 9, "***");
            // The mask may change the text's length, so the next & is looked up again: after
            // "password=secret" becomes "password=***" it sits three places earlier.
            end = masked.find('&', start);
        }
        query = end;
    }
    return masked;
}

}
