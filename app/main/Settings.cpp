#include "app/main/Settings.h"

#include "engine/services/RegularFile.h"

#include <nlohmann/json.hpp>

namespace Main {

Engine::Result<void> Settings::MergeFile(const std::filesystem::path& file)
{
    auto text = KELVARA_TRY(Engine::RegularFile::Read(file, MAX_SIZE, "the settings file"));
    auto json = nlohmann::json::parse(text, nullptr, false, true);
    if (json.is_discarded() || !json.is_object())
        return Engine::MakeError(file.string() + ": not a JSON object");
    std::pair<const char*, std::string*> fields[] = {
        { "playersUrl", &playersUrl }, { "supportEmail", &supportEmail }, { "storeUrl", &storeUrl }, { "advertUnit", &advertUnit },
    };
    for (auto& [key, value] : json.items()) {
        bool known = false;
        for (auto& [name, target] : fields) {
            if (key != name)
                continue;
            if (!value.is_string())
                return Engine::MakeError(file.string() + ": \"" + key + "\" must be a text");
            *target = value.get<std::string>();
            known = true;
        }
        if (!known && !key.starts_with("//"))
            return Engine::MakeError(file.string() + ": unknown setting \"" + key + "\"");
    }
    return {};
}

Settings& Settings::Current()
{
    static Settings settings;
    return settings;
}

}
