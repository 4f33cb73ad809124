/*
 * Builds the settings of a run in layers, a later source overwriting what earlier ones set. Read
 * starts from the defaults, merges up to two JSON files through MergeFile, then applies the
 * command line and the environment. The first error ends the read, so the caller gets either
 * complete settings or a message.
 */
#include "app/main/Settings.h"

#include "app/main/CommandLine.h"

#include "engine/services/RegularFile.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace Main {

Engine::Result<void> Settings::MergeFile(const std::filesystem::path& file)
{
    auto text = KELVARA_TRY(Engine::RegularFile::Read(file, MAX_SIZE, "the settings file"));
    // Parsed without exceptions and with comments allowed: broken JSON comes back as a discarded
    // value, tested next.
    auto json = nlohmann::json::parse(text, nullptr, false, true);
    if (json.is_discarded() || !json.is_object())
        return Engine::MakeError(file.string() + ": not a JSON object");
    std::pair<const char*, std::string*> fields[] = {
        { "playersUrl", &playersUrl },
        { "supportEmail", &supportEmail },
        { "storeUrl", &storeUrl },
        { "advertUnit", &advertUnit },
        { "renderer", &renderer },
    };
    for (auto& [key, value] : json.items()) {
        if (key == "scale") {
            if (!value.is_number())
                return Engine::MakeError(file.string() + ": \"scale\" must be a number");
            scale = value.get<float>();
            // The value is stored before this check, so a failed merge can leave the object partly
            // changed; Read then drops it whole.
            KELVARA_TRY_VOID(CheckScale(scale, file.string() + ": \"scale\""));
            continue;
        }
        bool known = false;
        for (auto& [name, target] : fields) {
            if (key != name)
                continue;
            if (!value.is_string())
                return Engine::MakeError(file.string() + ": \"" + key + "\" must be a text");
            *target = value.get<std::string>();
            known = true;
        }
        // A key that starts with // passes as a note, whatever its value.
        if (!known && !key.starts_with("//"))
            return Engine::MakeError(file.string() + ": unknown setting \"" + key + "\"");
    }
    return {};
}

Engine::Result<Settings> Settings::Read(const CommandLine& line, const std::filesystem::path& content)
{
    Settings settings;
    if (std::filesystem::exists(content / "settings.json"))
        KELVARA_TRY_VOID(settings.MergeFile(content / "settings.json"));
    if (!line.configFile.empty())
        KELVARA_TRY_VOID(settings.MergeFile(line.configFile));
    if (!line.renderer.empty())
        settings.renderer = line.renderer;
    if (line.scale)
        settings.scale = *line.scale;
    if (!line.playersUrl.empty()) {
        settings.playersUrl = line.playersUrl;
        return settings;
    }
    // A variable that is set but empty counts as unset and leaves the files' URL in place.
    if (const char* url = std::getenv("KELVARA_PLAYERS_URL"); url && *url)
        settings.playersUrl = url;
    KELVARA_TRY_VOID(CheckPlayersUrl(settings.playersUrl, "the players URL"));
    return settings;
}

}
