#include "engine/assets/Resources.h"

#include "engine/assets/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/JsonFile.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/TypeInfo.h"
#include "engine/services/ThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace Engine {

namespace {

// Hashes texts and views of them alike, so that lookups take a view without making a string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
};

template<typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// The names, without extension, of the audio clips and data assets directly in one folder.
struct FolderListing {
    TextSet clips;
    TextSet documents;
};

// Documents of data assets read ahead by LoadFolder, each taken by the LoadAsset that needs it:
// the slot in `documents` of every resource path looked at, NONE for one not read ahead.
struct ReadAhead {
    static constexpr std::size_t NONE = std::size_t(-1);
    TextMap<std::size_t> slots;
    std::vector<std::optional<Result<Json>>> documents;

    void Clear()
    {
        slots.clear();
        documents.clear();
    }
};

// A read ahead of one folder that runs in the background from Resources::ReadAhead until a
// LoadFolder of that folder takes what it gathered.
struct BackgroundRead {
    std::string folder;
    std::string root;
    TextMap<FolderListing> listings;
    ReadAhead ahead;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

// What a folder's load is done with.
struct SpentDocuments {
    std::vector<Json> documents;
    ReadAhead ahead;
};

struct Store {
    std::filesystem::path root = "content";
    TextMap<std::unique_ptr<Asset>> loaded;
    // The folders looked into so far. Content does not change while the application runs, so
    // each folder is listed once instead of asking the file system about every asset path; a name
    // missing from a listing is still looked up on disk.
    TextMap<FolderListing> listings;
    ReadAhead readAhead;
    // The read ahead that Resources::ReadAhead started in the background, until LoadFolder takes it.
    std::shared_ptr<BackgroundRead> background;
    // While a folder loads: the documents of the assets loaded, freed on the thread pool when it
    // is done instead of one by one on the frame thread.
    std::optional<std::vector<Json>> spent;
    // The data assets entered while the outermost data asset loads, in order. When one fails,
    // those entered after it go with it: they may refer to it.
    std::vector<std::string> entered;
    int loading = 0;
    Resources::FailureHandler failureHandler;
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

// The content root as a prefix of file names: "content/".
std::string RootPrefix()
{
    std::string prefix = TheStore().root.string();
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    return prefix;
}

// The clips and data assets directly in `directory`.
FolderListing ListFolder(const std::string& directory)
{
    FolderListing listing;
    DIR* entries = ::opendir(directory.c_str());
    if (!entries)
        return listing;
    while (dirent* entry = ::readdir(entries)) {
        std::string_view name = entry->d_name;
        bool clip = name.size() > 4 && name.ends_with(".wav");
        bool document = name.size() > 5 && name.ends_with(".json");
        if (!clip && !document)
            continue;
        bool regular = entry->d_type == DT_REG;
        // A link or an entry of a file system that does not tell the type: asked for itself.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status { };
            std::string file = directory + (directory.empty() || directory.back() == '/' ? "" : "/") + std::string(name);
            regular = ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode);
        }
        if (regular)
            (clip ? listing.clips : listing.documents).emplace(name.substr(0, name.size() - (clip ? 4 : 5)));
    }
    ::closedir(entries);
    return listing;
}

enum class Source { None,
    Wav,
    Json };

// Whether a text in a data asset may name another asset: resource paths are short, have a
// folder and hold no spaces. Reading ahead a text that is no reference costs only the read.
bool MayBeAssetPath(const Json& value)
{
    if (!value.is_string())
        return false;
    const auto& text = value.get_ref<const std::string&>();
    if (text.empty() || text.size() > 256 || text.find('/') == std::string::npos)
        return false;
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// The resource paths that `document`'s fields (or lists in them) may name.
std::vector<std::string> NamedPaths(const Json& document)
{
    std::vector<std::string> named;
    if (!document.is_object())
        return named;
    for (const auto& field : document.items()) {
        if (MayBeAssetPath(field.value()))
            named.push_back(Normalize(field.value().get_ref<const std::string&>()));
        else if (field.value().is_array()) {
            for (const auto& item : field.value()) {
                if (MayBeAssetPath(item))
                    named.push_back(Normalize(item.get_ref<const std::string&>()));
            }
        }
    }
    return named;
}

// Finds and reads content files under one root, into listings and a read ahead of its caller's:
// the store's on the frame thread, or those of a background read.
class ContentReader {
public:
    ContentReader(std::string root, TextMap<FolderListing>& listings, ReadAhead& ahead, const TextMap<std::unique_ptr<Asset>>* loaded)
        : root(std::move(root))
        , listings(listings)
        , ahead(ahead)
        , loaded(loaded)
    {
    }

    // The file of resource path `path` with `extension`, as the root joined with it would read.
    std::string File(std::string_view path, std::string_view extension) const
    {
        std::string file = root;
        file += path;
        file += extension;
        return file;
    }

    // The clips and data assets directly in `folder` (a resource path, "" for the root), listed
    // on first use.
    const FolderListing& Listing(std::string_view folder)
    {
        if (auto it = listings.find(folder); it != listings.end())
            return it->second;
        return listings.emplace(std::string(folder), ListFolder(File(folder, ""))).first->second;
    }

    // Which file holds the asset at `path`: its audio clip before its data asset, as the listing
    // of its folder has them. A name with neither in the listing (a file made since) is looked up
    // on disk.
    Source FindSource(std::string_view path)
    {
        auto slash = path.rfind('/');
        const auto& listing = Listing(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
        std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (listing.clips.contains(name))
            return Source::Wav;
        if (listing.documents.contains(name))
            return Source::Json;
        std::error_code error;
        if (std::filesystem::is_regular_file(File(path, ".wav"), error))
            return Source::Wav;
        if (std::filesystem::is_regular_file(File(path, ".json"), error))
            return Source::Json;
        return Source::None;
    }

    // The resource paths of the clips and data assets directly in `folder`, in file-name order.
    std::vector<std::string> AssetsIn(const std::string& folder)
    {
        const auto& listing = Listing(folder);
        std::vector<std::string> names(listing.clips.begin(), listing.clips.end());
        names.insert(names.end(), listing.documents.begin(), listing.documents.end());
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (auto& name : names) {
            if (!folder.empty())
                name = folder + "/" + name;
        }
        return names;
    }

    // Reads the documents of the data assets at `paths` on the thread pool, then those of the
    // assets their fields name, and so on, so that loading the assets one by one afterwards (in
    // the order and with the results of loading them without this) waits for no file.
    void Prefetch(const std::vector<std::string>& paths)
    {
        std::vector<std::string> wave;
        for (const auto& path : paths)
            Consider(path, wave);
        while (!wave.empty()) {
            std::size_t first = ahead.documents.size();
            ahead.documents.resize(first + wave.size());
            std::vector<std::vector<std::string>> named(wave.size());
            ThreadPool::Shared().ForEach(wave.size(), [&](std::size_t i) {
                auto document = JsonFile::Read(std::filesystem::path(File(wave[i], ".json")));
                if (document)
                    named[i] = NamedPaths(*document);
                ahead.documents[first + i] = std::move(document);
            });
            std::vector<std::string> next;
            for (const auto& names : named) {
                for (const auto& path : names)
                    Consider(path, next);
            }
            wave = std::move(next);
        }
    }

private:
    // Puts `path` into `into` unless it is loaded, known already or no data asset; its document
    // will take the next free slot.
    void Consider(std::string_view path, std::vector<std::string>& into)
    {
        if (path.find("..") != std::string_view::npos || (loaded && loaded->contains(path)) || ahead.slots.contains(path))
            return;
        bool document = FindSource(path) == Source::Json;
        auto slot = ahead.slots.emplace(std::string(path), document ? ahead.documents.size() + into.size() : ReadAhead::NONE).first;
        if (document)
            into.push_back(slot->first);
    }

    std::string root;
    TextMap<FolderListing>& listings;
    ReadAhead& ahead;
    const TextMap<std::unique_ptr<Asset>>* loaded;
};

// The reader of the store, on the frame thread.
ContentReader StoreReader()
{
    auto& store = TheStore();
    return ContentReader(RootPrefix(), store.listings, store.readAhead, &store.loaded);
}

// Takes what a background read of `folder` gathered, waiting for it to finish: its listings join
// the store's and its documents become the store's read ahead.
void TakeBackgroundRead(const std::string& folder)
{
    auto& store = TheStore();
    auto background = store.background;
    if (!background || background->folder != folder || background->root != RootPrefix())
        return;
    store.background.reset();
    std::unique_lock lock(background->mutex);
    background->finished.wait(lock, [&] { return background->done; });
    for (auto& [name, listing] : background->listings)
        store.listings.try_emplace(name, std::move(listing));
    if (store.readAhead.slots.empty())
        store.readAhead = std::move(background->ahead);
}

// The document of the data asset at `path`: read ahead (once), or read now.
Result<Json> ReadDocument(const std::string& path)
{
    auto& ahead = TheStore().readAhead;
    if (auto it = ahead.slots.find(path); it != ahead.slots.end() && it->second != ReadAhead::NONE) {
        auto& slot = ahead.documents[it->second];
        it->second = ReadAhead::NONE;
        if (slot) {
            Result<Json> document = std::move(*slot);
            slot.reset();
            return document;
        }
    }
    return JsonFile::Read(StoreReader().File(path, ".json"));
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
    if (store.root != root) {
        store.loaded.clear();
        store.listings.clear();
        store.readAhead.Clear();
        store.background.reset();
    }
    store.root = root;
}

const std::filesystem::path& Resources::ContentRoot() { return TheStore().root; }

void Resources::Clear()
{
    TheStore().loaded.clear();
    TheStore().listings.clear();
    TheStore().readAhead.Clear();
    TheStore().background.reset();
}

void Resources::ReadAhead(std::string_view rawFolder)
{
    auto& store = TheStore();
    if (store.background)
        return;
    auto background = std::make_shared<BackgroundRead>();
    background->folder = Normalize(rawFolder);
    background->root = RootPrefix();
    store.background = background;
    ThreadPool::Shared().Run([background] {
        // Nothing of the store is touched here: the reader lists and reads into the background
        // read's own state, which the frame thread takes only once `done` is set.
        ContentReader reader(background->root, background->listings, background->ahead, nullptr);
        reader.Prefetch(reader.AssetsIn(background->folder));
        std::lock_guard lock(background->mutex);
        background->done = true;
        background->finished.notify_all();
    });
}

void Resources::LogFailure(const Error& error)
{
    if (auto& handler = TheStore().failureHandler)
        handler(error);
    else
        Log::Error(error.message);
}

void Resources::SetFailureHandler(FailureHandler handler) { TheStore().failureHandler = std::move(handler); }

Result<const Asset*> Resources::LoadAsset(std::string_view rawPath)
{
    auto& store = TheStore();
    std::string path = Normalize(rawPath);
    if (path.find("..") != std::string::npos)
        return MakeError("asset path '" + path + "' leaves the content folder");
    if (auto it = store.loaded.find(path); it != store.loaded.end())
        return static_cast<const Asset*>(it->second.get());

    ContentReader reader = StoreReader();
    Source source = reader.FindSource(path);
    if (source == Source::Wav) {
        std::filesystem::path wav = reader.File(path, ".wav");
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

    if (source != Source::Json)
        return MakeError("no asset '" + path + "' in " + store.root.string());
    std::string file = reader.File(path, ".json");
    auto document = ReadDocument(path);
    if (!document) {
        // Listed once, but gone since.
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
            return MakeError("no asset '" + path + "' in " + store.root.string());
        return document.ReleaseError();
    }
    Json json = std::move(*document);
    if (!json.is_object())
        return MakeError(file + ": not a JSON object");
    if (!json.contains("type") || !json["type"].is_string())
        return MakeError(file + ": needs a \"type\"");
    auto typeName = json["type"].get<std::string>();
    const TypeInfo* info = TypeRegistry::Find(typeName);
    if (!info || !info->createAsset)
        return MakeError(file + ": unknown asset type '" + typeName + "'");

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
    context.location = "asset '" + path + "' (" + file + ")";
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
    if (store.spent)
        store.spent->push_back(std::move(json));
    if (!loaded)
        return loaded.ReleaseError();
    return static_cast<const Asset*>(raw);
}

std::vector<const Asset*> Resources::LoadFolder(std::string_view rawFolder)
{
    std::string folder = Normalize(rawFolder);
    TakeBackgroundRead(folder);
    ContentReader reader = StoreReader();
    auto names = reader.AssetsIn(folder);
    reader.Prefetch(names);
    auto& store = TheStore();
    bool outermost = !store.spent;
    if (outermost)
        store.spent.emplace();
    std::vector<const Asset*> assets;
    for (auto& name : names) {
        auto asset = LoadAsset(name);
        if (!asset) {
            LogFailure(asset.GetError());
            continue;
        }
        assets.push_back(*asset);
    }
    if (outermost) {
        // The documents, with what was read ahead for a text that names no asset after all.
        auto spent = std::make_shared<SpentDocuments>(SpentDocuments { std::move(*store.spent), std::move(store.readAhead) });
        store.spent.reset();
        ThreadPool::Shared().Run([spent] { *spent = {}; });
    }
    store.readAhead.Clear();
    return assets;
}

}
