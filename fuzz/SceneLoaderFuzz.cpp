// libFuzzer target for the scene and asset loader. The input is up to three texts separated by
// NUL bytes: the main scene, the file "extra.json" beside it (for "include" and "imports"), and
// the data asset "Fuzz/Extra" (for asset fields). A small content folder of fixed files gives
// "use", "include" and asset references something to find. Besides not crashing, a failed load
// must leave the scene empty, and a loaded scene must dump, copy and turn wide and back.

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/JsonFile.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/SystemLanguage.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutSwitch.h"
#include "engine/ui/Text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unistd.h>

using namespace Engine;

namespace {

enum class Mode { Calm,
    Brisk,
    Still };

}

// The macro is used at global scope, so the unnamed namespace closes before it and reopens after
// it.
KELVARA_ENUM_NAMES(Mode, "Calm", "Brisk", "Still")

namespace {

// A plain record inside a component and an asset.
struct Step {
    Mode mode = Mode::Calm;
    float seconds = 0;
    std::vector<int> marks;
    static void Describe(Fields<Step>& f) { f.Field("mode", &Step::mode).Field("seconds", &Step::seconds).Field("marks", &Step::marks); }
};

// An asset that holds nested records and can refer to another asset of its own type.
class Cue : public Asset {
public:
    SystemLanguage language = SystemLanguage::Unknown;
    std::vector<Step> steps;
    const Cue* next = nullptr;
    static void Describe(Fields<Cue>& f) { f.Field("language", &Cue::language).Field("steps", &Cue::steps).Field("next", &Cue::next); }
};

// One field of every kind the codecs read.
class Probe : public Component {
public:
    bool flag = false;
    int count = 0;
    unsigned mask = 0;
    float level = 0;
    double exact = 0;
    std::string label;
    Mode mode = Mode::Calm;
    SystemLanguage language = SystemLanguage::Unknown;
    Vector2 point;
    Vector3 place;
    Color tint;
    std::vector<Step> steps;
    std::vector<std::string> words;
    Ref<SceneObject> target;
    Ref<RectTransform> frame;
    Ref<Text> caption;
    const Cue* cue = nullptr;
    // Receive takes the same int argument that this event carries, so a scene can name it as a
    // listener.
    Event<int> changed;
    int received = 0;
    void Receive(int value) { received = value; }
    // Negative levels become 0, but NaN compares false and is stored as it is.
    void SetLevel(float value) { level = value < 0 ? 0 : value; }
    float Level() const { return level; }

    static void Describe(Fields<Probe>& f)
    {
        f.Field("flag", &Probe::flag).Field("count", &Probe::count).Field("mask", &Probe::mask).Property("level", &Probe::Level, &Probe::SetLevel).Field("exact", &Probe::exact).Field("label", &Probe::label).Field("mode", &Probe::mode).Field("language", &Probe::language).Field("point", &Probe::point).Field("place", &Probe::place).Field("tint", &Probe::tint).Field("steps", &Probe::steps).Field("words", &Probe::words).Field("target", &Probe::target).Field("frame", &Probe::frame).Field("caption", &Probe::caption).Field("cue", &Probe::cue).Field("changed", &Probe::changed).Operation("Receive", &Probe::Receive);
    }
};

// libFuzzer records the abort as a crash and keeps the input that caused it.
[[noreturn]] void Fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "scene fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

// Opening the stream truncates the file, so a shorter text leaves no tail of an earlier one. The
// temporary stream closes at the end of its statement, before the loader reads the file.
void Write(const std::filesystem::path& file, std::string_view text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

struct Content {
    std::filesystem::path root;

    Content()
    {
        char pattern[] = "/tmp/kelvara-scene-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            Fail("no temporary folder");
        root = pattern;
        Write(root / "scenes" / "common.json", R"({"defs": {"Row": {"name": "Row", "components": {"Probe": {"mode": "Brisk"}},
            "children": [{"name": "Label", "components": {"Text": {"text": "row"}}}]}}})");
        Write(root / "scenes" / "pages" / "page.json", R"({"imports": ["../common.json"], "object": {"name": "Page",
            "children": [{"use": "Row"}, {"name": "Bar", "components": {"Image": {"fillAmount": 0.5}}}]}})");
        Write(root / "content" / "Fuzz" / "Cue.json", R"({"type": "Cue", "language": 30, "steps": [{"mode": 1, "seconds": 2.5}]})");
        Write(root / "content" / "Fuzz" / "Loop.json", R"({"type": "Cue", "next": "Fuzz/Extra"})");
        Log::SetEchoToStderr(false);
        TypeRegistry::RegisterComponent<Image>("Image");
        TypeRegistry::RegisterComponent<Text>("Text");
        TypeRegistry::RegisterComponent<Probe>("Probe");
        TypeRegistry::RegisterComponent<LayoutSwitch>("LayoutSwitch");
        TypeRegistry::RegisterAsset<Cue>("Cue");
        Resources::SetContentRoot(root / "content");
    }
    ~Content()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Content content;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (auto& part : parts) {
        auto end = input.find('\0');
        part = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    // Files are written only when they change: writing is most of the time of a run.
    static std::string written[2] = { "-", "-" };
    const std::filesystem::path files[2] = { content.root / "scenes" / "extra.json", content.root / "content" / "Fuzz" / "Extra.json" };
    for (int i = 0; i < 2; ++i) {
        if (written[i] != parts[i + 1]) {
            written[i] = parts[i + 1];
            Write(files[i], written[i]);
        }
    }
    Resources::Clear();

    auto parsed = JsonFile::Parse(parts[0], "main.json");
    if (!parsed)
        return 0;
    const Json& document = *parsed;
    Scene scene;
    auto loaded = SceneLoader::LoadDocument(scene, document, content.root / "scenes");
    if (!loaded) {
        if (!scene.Root().Children().empty())
            Fail("a failed load left objects behind:", loaded.GetError().message);
        return 0;
    }
    std::vector<SceneObject*> tops;
    for (auto& child : scene.Root().Children())
        tops.push_back(child.get());
    for (auto* top : tops) {
        (void)SceneLoader::Dump(*top);
        scene.Instantiate(*top, scene.Root());
    }
    // The layout switches turn the loaded tree and its copies wide and back.
    scene.FitWindow({ 1600, 900 });
    scene.FitWindow({ 450, 800 });
    return 0;
}
