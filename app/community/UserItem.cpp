/*
 * Fills one list row from a player record. Initialization and Bind both write the texts, and
 * differ in where the circle's colour comes from: drawn at random here, or handed in by the
 * caller. The initials' colour is derived from the circle's, so it has to be set again after each
 * change of that colour. Widgets that are not linked are skipped.
 */
#include "app/community/UserItem.h"

#include "app/i18n/TranslateData.h"
#include "engine/core/Utf8.h"
#include "engine/core/Utf8Cluster.h"
#include "engine/scene/Fields.h"
#include "engine/services/Random.h"
#include "engine/ui/Contrast.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <cmath>

namespace Model {

void UserItem::Describe(Engine::Fields<UserItem>& f)
{
    f.Field("mainCircle", &UserItem::mainCircle)
        .Field("mainTextLogo", &UserItem::mainTextLogo)
        .Field("fullUserName", &UserItem::fullUserName)
        .Field("descriptionText", &UserItem::descriptionText)
        .Field("transactions", &UserItem::transactions);
}

void UserItem::Initialization(const UserData& data)
{
    Bind(data, std::nullopt);
    GenerateAvatarColor(mainCircle.get());
    // Bind has already matched the initials to the circle's former colour, so they are matched
    // again after the draw.
    InitialsFollowTheCircle();
}

void UserItem::Bind(const UserData& data, std::optional<Engine::Color> color)
{
    Data = data;
    GeneratorAvatarTitle(data.name, mainTextLogo.get());
    if (fullUserName)
        fullUserName->SetText(data.name);
    UpdateData(data);
    if (color && mainCircle)
        mainCircle->color = *color;
    InitialsFollowTheCircle();
}

// The circle's colour is random, so the initials follow its brightness to stay readable on it.
void UserItem::InitialsFollowTheCircle()
{
    if (mainCircle && mainTextLogo)
        mainTextLogo->color = Engine::Contrast::ReadableOn(mainCircle->color);
}

// The record passed in is only rendered: Data keeps the one from the last Bind.
void UserItem::UpdateData(const UserData& data)
{
    if (!descriptionText)
        return;
    // Built in one buffer: a list fills thousands of rows at once.
    std::string text;
    text.reserve(64);
    // With captions A and B, 3725 seconds and 7 likes this gives "<b>A 1:2:5</b> ", a line break,
    // then "B <b>7</b>".
    text.append("<b>").append(Caption(0)).append(" ").append(ConvertTime(data.time)).append("</b> \n");
    text.append(Caption(1)).append(" <b>").append(std::to_string(data.likes)).append("</b>");
    descriptionText->SetText(std::move(text));
}

std::string UserItem::Caption(std::size_t index) const
{
    // A list that is too short or has a null entry yields an empty caption, so the numbers still
    // show.
    if (index >= transactions.size() || !transactions[index])
        return {};
    return transactions[index]->Value().value_or(std::string());
}

std::string UserItem::ConvertTime(float value)
{
    // A negative or broken total from the table shows as nothing trained.
    double seconds = std::isfinite(value) && value > 0 ? double(value) : 0.0;
    // Rounding first lifts totals just short of a second: 59.9996 becomes 60000 ms and shows as
    // 0:1:0, where cutting at once would show 0:0:59.
    auto milliseconds = static_cast<long long>(std::llround(seconds * 1000));
    long long whole = milliseconds / 1000;
    // Only minutes and seconds wrap at 60: 90061 seconds gives 25:1:1.
    return std::to_string(whole / 3600) + ":" + std::to_string(whole / 60 % 60) + ":" + std::to_string(whole % 60);
}

void UserItem::GenerateAvatarColor(Engine::Image* image)
{
    if (image)
        image->color = AvatarColor();
}

Engine::Color UserItem::AvatarColor()
{
    float r = Engine::Random::Range(0.2f, 0.9f);
    float g = Engine::Random::Range(0.2f, 0.9f);
    float b = Engine::Random::Range(0.2f, 0.9f);
    return { r, g, b, 100.0f };
}

std::string UserItem::Initials(std::string_view userName)
{
    // Works on code points, since the cluster boundaries below are indices into them. An empty
    // name returns before cluster(0) would read past the end.
    auto points = Engine::Utf8::Decode(userName);
    if (points.empty())
        return {};
    // Whole characters as they are drawn: a letter with its marks, an emoji with its modifiers.
    auto cluster = [&](std::size_t start) {
        std::size_t end = Engine::Utf8::ClusterEnd(points, start);
        return Engine::Utf8::Encode(std::vector<char32_t>(points.begin() + std::ptrdiff_t(start), points.begin() + std::ptrdiff_t(end)));
    };
    std::string initials = cluster(0);
    std::size_t second = Engine::Utf8::ClusterEnd(points, 0);
    auto space = std::find(points.begin(), points.end(), U' ');
    // The first space decides: "Ann Lee" gives "AL" and "Ann" gives "AN". A space at the very end
    // adds nothing, so "Ann " gives "A", as does a name of one character.
    if (space != points.end()) {
        if (space + 1 != points.end())
            initials += cluster(std::size_t(space + 1 - points.begin()));
    } else if (second < points.size()) {
        initials += cluster(second);
    }
    return Engine::Utf8::ToUpper(initials);
}

void UserItem::GeneratorAvatarTitle(std::string_view userName, Engine::Text* label)
{
    if (label)
        label->SetText(Initials(userName));
}

}
