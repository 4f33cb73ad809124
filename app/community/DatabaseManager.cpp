#include "app/community/DatabaseManager.h"

#include "app/shell/Application.h"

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

std::string DatabaseManager::PlayersUrl(std::string_view query) { return UrlManager(query, { players }); }

std::string DatabaseManager::PlayerUrl(std::string_view key) { return UrlManager("", { players, "/" + EncodeSegment(key) }); }

std::string DatabaseManager::EncodeSegment(std::string_view key)
{
    // The runtime's URL escaping with spaces as %20, as for the e-mail link: a literal '+' is
    // already %2B, so every '+' left stands for a space.
    return Core::Application::MyEscapeURL(key);
}
