#pragma once

#include "app/community/UserData.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Model {

class TranslateData;

// One row of the players list: an avatar circle with the player's initials, the name, and a
// description with the training time and the likes.
class UserItem : public Engine::Component {
public:
    Engine::Ref<Engine::Image> mainCircle;
    Engine::Ref<Engine::Text> mainTextLogo;
    Engine::Ref<Engine::Text> fullUserName;
    Engine::Ref<Engine::Text> descriptionText;
    // [0] goes before the training time, [1] before the likes.
    std::vector<const TranslateData*> transactions;
    // The record the row was made from.
    UserData Data;

    // Fills a new row: record, initials, name, description, a random avatar colour, and
    // initials in black or white, whichever reads better on that colour.
    void Initialization(const UserData& data);
    // Fills the row as Initialization does with a colour drawn before (none leaves the circle's).
    void Bind(const UserData& data, std::optional<Engine::Color> color);
    // Refreshes the description only.
    void UpdateData(const UserData& data);

    // Seconds as "hours:minutes:seconds", hours counting whole days too, no leading zeros: 3725
    // gives "1:2:5". Rounded to the millisecond first, then the fraction dropped.
    static std::string ConvertTime(float value);
    // Red, green and blue each uniform in 0.2..0.9.
    static void GenerateAvatarColor(Engine::Image* image);
    static Engine::Color AvatarColor();
    // The first character and the one after the first space (or the second character),
    // upper-cased; whole characters, never half of one.
    static void GeneratorAvatarTitle(std::string_view userName, Engine::Text* label);
    static std::string Initials(std::string_view userName);

    static void Describe(Engine::Fields<UserItem>& f);

private:
    std::string Caption(std::size_t index) const;
    void InitialsFollowTheCircle();
};

}
