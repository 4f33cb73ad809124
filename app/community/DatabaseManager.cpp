#include "app/community/DatabaseManager.h"

#include <algorithm>

namespace {

bool Blank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; });
}

}

std::string DatabaseManager::UrlManager(std::string_view query, std::initializer_list<std::string_view> path)
{
    std::string url = data;
    for (auto part : path)
        url += part;
    url += ".json";
    if (!Blank(query)) {
        url += '?';
        url += query;
    }
    return url;
}

std::string DatabaseManager::PlayersUrl() { return UrlManager("", { players }); }

std::string DatabaseManager::PlayerUrl(std::string_view key) { return UrlManager("", { players, "/" + EncodeSegment(key) }); }

std::string DatabaseManager::EncodeSegment(std::string_view key)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : key) {
        bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            encoded.push_back(char(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(HEX[c >> 4]);
            encoded.push_back(HEX[c & 0x0F]);
        }
    }
    return encoded;
}
