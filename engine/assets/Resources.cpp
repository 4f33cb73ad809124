#include "engine/assets/Resources.h"

#include "engine/assets/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/JsonFile.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/TypeInfo.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace Engine {

namespace {

struct Store {
    std::filesystem::path root = "content";
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> loaded;
    // The data assets entered while the outermost data asset loads, in order. When one fails,
    // those entered after it go with it: they may refer to it.
    std::vector<std::string> entered;
    int loading = 0;
};

Store& TheStore()
{
    static Store store;
    return store;
}

std::string Normalize(std::string_view path)
{
    std::string result(path);
    while (!result.empty() && result.front() == '/')
        result.erase(result.begin());
    for (auto extension : { ".json", ".wav" }) {
        std::string_view ext(extension);
        if (result.size() > ext.size() && result.compare(result.size() - ext.size(), ext.size(), ext) == 0)
            result.resize(result.size() - ext.size());
    }
    return result;
}

Result<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return MakeError("cannot open " + file.string());
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}

void Resources::SetContentRoot(const std::filesystem::path& root)
{
    auto& store = TheStore();
    if (store.root != root)
        store.loaded.clear();
    store.root = root;
}

const std::filesystem::path& Resources::ContentRoot() { return TheStore().root; }

void Resources::Clear() { TheStore().loaded.clear(); }

void Resources::LogFailure(const Error& error) { Log::Error(error.message); }

Result<const Asset*> Resources::LoadAsset(std::string_view rawPath)
{
    auto& store = TheStore();
    std::string path = Normalize(rawPath);
    if (path.find("..") != std::string::npos)
        return MakeError("asset path '" + path + "' leaves the content folder");
    if (auto it = store.loaded.find(path); it != store.loaded.end())
        return static_cast<const Asset*>(it->second.get());

    auto base = store.root / path;
    std::error_code error;
    if (auto wav = std::filesystem::path(base.string() + ".wav"); std::filesystem::is_regular_file(wav, error)) {
        auto bytes = KELVARA_TRY(ReadFile(wav));
        auto clip = AudioClip::FromWav(bytes);
        if (!clip)
            return MakeError(wav.string() + ": " + clip.GetError().message);
        std::unique_ptr<Asset> asset = std::move(*clip);
        asset->path = path;
        asset->type = TypeRegistry::Of<AudioClip>();
        const Asset* result = asset.get();
        store.loaded[path] = std::move(asset);
        return result;
    }

    auto file = std::filesystem::path(base.string() + ".json");
    if (!std::filesystem::is_regular_file(file, error))
        return MakeError("no asset '" + path + "' in " + store.root.string());
    auto json = KELVARA_TRY(JsonFile::Read(file));
    if (!json.is_object())
        return MakeError(file.string() + ": not a JSON object");
    if (!json.contains("type") || !json["type"].is_string())
        return MakeError(file.string() + ": needs a \"type\"");
    auto typeName = json["type"].get<std::string>();
    const TypeInfo* info = TypeRegistry::Find(typeName);
    if (!info || !info->createAsset)
        return MakeError(file.string() + ": unknown asset type '" + typeName + "'");

    auto asset = info->createAsset();
    asset->path = path;
    asset->type = info;
    Asset* raw = asset.get();
    // Registered before its fields load, so that assets may refer to each other.
    store.loaded[path] = std::move(asset);
    std::size_t mark = store.entered.size();
    store.entered.push_back(path);
    ++store.loading;
    json.erase("type");
    LoadContext context;
    context.location = "asset '" + path + "' (" + file.string() + ")";
    auto loaded = LoadRecordFields(*info, info->fromAsset(raw), json, context);
    if (loaded)
        loaded = context.ResolveDeferred();
    --store.loading;
    if (!loaded) {
        for (std::size_t i = mark; i < store.entered.size(); ++i)
            store.loaded.erase(store.entered[i]);
        store.entered.resize(mark);
    }
    if (store.loading == 0)
        store.entered.clear();
    if (!loaded)
        return loaded.ReleaseError();
    return static_cast<const Asset*>(raw);
}

std::vector<const Asset*> Resources::LoadFolder(std::string_view rawFolder)
{
    std::string folder = Normalize(rawFolder);
    std::vector<std::string> names;
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator(TheStore().root / folder, error)) {
        auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".json" || extension == ".wav"))
            names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<const Asset*> assets;
    for (auto& name : names) {
        auto asset = LoadAsset(folder.empty() ? name : folder + "/" + name);
        if (!asset) {
            LogFailure(asset.GetError());
            continue;
        }
        assets.push_back(*asset);
    }
    return assets;
}

}
