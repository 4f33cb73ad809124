#include "engine/scene/SceneLoader.h"

#include "engine/scene/Fields.h"
#include "engine/scene/JsonFile.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <map>
#include <optional>

namespace Engine {

namespace {

// Stops files that import each other and definitions that use themselves before the recursion
// exhausts the stack. Expand counts child levels too, so a plain tree is also limited: depth 64
// still passes, 65 is refused.
constexpr int MAX_DEPTH = 64;

Result<Json> ParseFile(const std::filesystem::path& file)
{
    // With an error_code the check does not throw: a missing path or a folder simply gives false
    // and ends in the message below.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return MakeError("cannot open scene file " + file.string());
    auto json = KELVARA_TRY(JsonFile::Read(file));
    // Callers look up keys in the result right away, so a file holding a list or a bare value is
    // refused here.
    if (!json.is_object())
        return MakeError(file.string() + ": expected a JSON object");
    return json;
}

// The name of an object description for messages; "?" when it has none yet.
std::string NameOf(const Json& object)
{
    if (object.is_object() && object.contains("name") && object["name"].is_string())
        return object["name"].get<std::string>();
    return "?";
}

// Where the values of an expanded object were written, for messages. "$file" holds the file of
// the object's own description (absent for the scene's own file); "$origins" mirrors the keys,
// component fields and rect keys that another file set over it (a "use" with overrides): a text
// names the file of that whole entry, an object goes on by key, and its own "$file" names the
// file of the keys it does not list.
class Origins {
public:
    static std::string FileOf(const Json& object, std::initializer_list<std::string_view> path)
    {
        std::string file = object.contains("$file") ? object["$file"].get<std::string>() : std::string();
        if (!object.contains("$origins"))
            return file;
        const Json* node = &object["$origins"];
        for (auto key : path) {
            if (node->is_string())
                return node->get<std::string>();
            if (node->contains("$file"))
                file = (*node)["$file"].get<std::string>();
            auto found = node->find(key);
            if (found == node->end())
                return file;
            node = &*found;
        }
        if (node->is_string())
            return node->get<std::string>();
        return node->contains("$file") ? (*node)["$file"].get<std::string>() : file;
    }

    // Whether the entry at `path` mixes values of several files, so that each key needs its own.
    static bool IsMixed(const Json& object, std::initializer_list<std::string_view> path)
    {
        if (!object.contains("$origins"))
            return false;
        const Json* node = &object["$origins"];
        for (auto key : path) {
            if (!node->is_object())
                return false;
            auto found = node->find(key);
            if (found == node->end())
                return false;
            node = &*found;
        }
        return node->is_object();
    }

    // Notes that `source` wrote the entry at `path` of `object`. Nothing is kept while every value
    // comes from the object's own file.
    static void Set(Json& object, std::initializer_list<std::string_view> path, const std::string& source)
    {
        std::string own = object.contains("$file") ? object["$file"].get<std::string>() : std::string();
        if (source == own && !object.contains("$origins"))
            return;
        Json* node = &object["$origins"];
        for (auto key : path) {
            if (node->is_string())
                *node = Json { { "$file", node->get<std::string>() } };
            node = &(*node)[std::string(key)];
        }
        *node = source;
    }
};

// Expands "use" and "include" into plain object trees, collecting definitions on the way. An
// object that comes from another file than the scene's own carries that file in "$file", and the
// values that a using file sets over a definition carry theirs (see Origins), so that messages
// name the file where a wrong value is written.
class Expander {
public:
    explicit Expander(const std::filesystem::path& folder)
        : root(folder.lexically_normal())
    {
        if (!root.has_filename())
            root = root.parent_path();
    }

    // One flat set of names for the scene and the files it imports or includes. The values went
    // through Located, and Expand relies on the two keys added there.
    std::map<std::string, Json> defs;

    // Gathers definitions depth first. Imports are read before the document's own "defs", so a
    // later entry wins: with two imports that both define "button", the second one's stays, unless
    // the document defines "button" itself. File names count from the folder of the importing
    // file, not from the scene's.
    Result<void> Import(const Json& document, const std::filesystem::path& folder, const std::string& source, int depth)
    {
        if (depth > MAX_DEPTH)
            return MakeError("scene files import each other too deeply");
        if (document.contains("imports")) {
            if (!document["imports"].is_array())
                return MakeError(In(source) + "\"imports\" lists file names, got " + Short(document["imports"]));
            for (auto& entry : document["imports"]) {
                if (!entry.is_string())
                    return MakeError(In(source) + "\"imports\" lists file names, got " + Short(entry));
                auto file = folder / entry.get<std::string>();
                auto imported = KELVARA_TRY(ParseFile(file));
                KELVARA_TRY_VOID(Import(imported, file.parent_path(), Label(file), depth + 1));
            }
        }
        if (document.contains("defs")) {
            if (!document["defs"].is_object())
                return MakeError(In(source) + "\"defs\" maps names to objects");
            for (auto& [name, def] : document["defs"].items()) {
                if (!def.is_object())
                    return MakeError(In(source) + "definition '" + name + "' is an object description, got " + Short(def));
                defs[name] = Located(def, folder, source);
            }
        }
        return {};
    }

    Result<Json> Expand(const Json& object, const std::filesystem::path& folder, const std::string& source, int depth)
    {
        if (depth > MAX_DEPTH)
            return MakeError("\"use\" and \"include\" nest too deeply (a definition may use itself)");
        if (!object.is_object())
            return MakeError(In(source) + "expected an object description, got " + Short(object));
        std::string where = In(source) + "object '" + NameOf(object) + "'";
        for (auto key : { "name", "use", "include" }) {
            if (object.contains(key) && !object[key].is_string())
                return MakeError(where + ": \"" + key + "\" is a text, got " + Short(object[key]));
        }
        Json base = Json::object();
        if (!source.empty())
            base["$file"] = source;
        if (object.contains("use")) {
            auto name = object["use"].get<std::string>();
            auto it = defs.find(name);
            if (it == defs.end())
                return MakeError(where + ": no definition '" + name + "'");
            const Json& def = it->second;
            base = KELVARA_TRY(Expand(def, def["$folder"].get<std::string>(), def["$file"].get<std::string>(), depth + 1));
        } else if (object.contains("include")) {
            auto file = folder / object["include"].get<std::string>();
            auto document = KELVARA_TRY(ParseFile(file));
            auto label = Label(file);
            KELVARA_TRY_VOID(Import(document, file.parent_path(), label, depth + 1));
            if (!document.contains("object"))
                return MakeError(label + ": an included file holds one \"object\"");
            base = KELVARA_TRY(Expand(document["object"], file.parent_path(), label, depth + 1));
        }
        return Merge(std::move(base), object, folder, source, depth);
    }

private:
    std::filesystem::path root;

    // A file as messages name it: relative to the folder of the scene being loaded.
    std::string Label(const std::filesystem::path& file) const { return file.lexically_normal().lexically_relative(root).string(); }
    // The scene's own file gets no prefix here, as LoadFile puts its name in front of the whole
    // message.
    static std::string In(const std::string& source) { return source.empty() ? std::string() : source + ": "; }
    // A wrong value can be a whole subtree, so messages quote its first 80 bytes at most.
    static std::string Short(const Json& value) { return value.dump().substr(0, 80); }

    // Adds the two keys Expand reads back when the definition is used. Merge skips both, so they
    // do not reach the object as ordinary entries.
    static Json Located(Json def, const std::filesystem::path& folder, const std::string& source)
    {
        def["$folder"] = folder.string();
        def["$file"] = source;
        return def;
    }

    Result<Json> Merge(Json base, const Json& overlay, const std::filesystem::path& folder, const std::string& source, int depth)
    {
        for (auto& [key, value] : overlay.items()) {
            if (key == "use" || key == "include" || key == "$folder" || key == "$file" || key == "$origins" || key == "children")
                continue;
            // Over a base, rect keys and component fields replace one by one; a value of another
            // shape replaces the whole entry, and Build says what is wrong with it.
            if ((key == "rect" || key == "components") && base.contains(key) && base[key].is_object() && value.is_object()) {
                for (auto& [inner, innerValue] : value.items()) {
                    Json& target = base[key][inner];
                    if (key == "components" && target.is_object() && innerValue.is_object()) {
                        for (auto& [field, fieldValue] : innerValue.items()) {
                            target[field] = fieldValue;
                            Origins::Set(base, { key, inner, field }, source);
                        }
                    } else {
                        target = innerValue;
                        Origins::Set(base, { key, inner }, source);
                    }
                }
                continue;
            }
            base[key] = value;
            Origins::Set(base, { key }, source);
        }
        base.erase("$folder");
        if (!base.contains("children"))
            base["children"] = Json::array();
        if (!overlay.contains("children"))
            return base;
        std::string where = In(source) + "object '" + NameOf(base) + "'";
        if (!overlay["children"].is_array())
            return MakeError(where + ": \"children\" is a list, got " + Short(overlay["children"]));
        for (auto& child : overlay["children"]) {
            if (!child.is_object())
                return MakeError(where + ": a child is an object description, got " + Short(child));
            Json* existing = nullptr;
            if (child.contains("name")) {
                for (auto& candidate : base["children"]) {
                    if (candidate.contains("name") && candidate["name"] == child["name"])
                        existing = &candidate;
                }
            }
            bool fresh = child.contains("use") || child.contains("include");
            if (existing && !fresh) {
                *existing = KELVARA_TRY(Merge(std::move(*existing), child, folder, source, depth + 1));
                continue;
            }
            Json expanded = KELVARA_TRY(Expand(child, folder, source, depth + 1));
            if (existing)
                *existing = std::move(expanded);
            else
                base["children"].push_back(std::move(expanded));
        }
        return base;
    }
};

Result<Vector2> ReadVector(const Json& value, const std::string& where)
{
    Vector2 vector;
    // The order of the tests matters: the elements are read once the value is known to be a list
    // of two.
    if (!value.is_array() || value.size() != 2 || !ReadFloat(value[0], vector.x) || !ReadFloat(value[1], vector.y))
        return MakeError(where + ": expected [x, y], got " + value.dump());
    return vector;
}

// Reads `values` into the record, in order. When the values come from several files (`mixed`),
// each is read on its own, so that a message names the file of the value it is about;
// `location(key)` gives the location of a key, and of the whole entry for an empty key.
Result<void> LoadFields(const TypeInfo& info, void* self, const Json& values, LoadContext& context,
    const std::function<std::string(std::string_view key)>& location, bool mixed)
{
    if (!mixed || !values.is_object()) {
        context.location = location({});
        return LoadRecordFields(info, self, values, context);
    }
    for (auto& [key, value] : values.items()) {
        context.location = location(key);
        KELVARA_TRY_VOID(LoadRecordFields(info, self, Json { { key, value } }, context));
    }
    return {};
}

// The stored placement goes through RectTransform's field description; the shorthands below
// are read after it, since "size" places the box around the pivot. `where(key)` names the object
// with the file of that rect key (of the whole rect for an empty key).
Result<void> ReadRect(RectTransform& rect, const Json& value, const std::function<std::string(std::string_view key)>& where, bool mixed)
{
    if (!value.is_object())
        return MakeError(where({}) + ": \"rect\" is an object, got " + value.dump());
    static constexpr const char* SHORTHANDS[] = { "size", "anchor", "pos", "inset" };
    Json stored = value;
    for (auto* key : SHORTHANDS)
        stored.erase(key);
    LoadContext context;
    KELVARA_TRY_VOID(LoadFields(
        RecordInfo<RectTransform>(), &rect, stored, context,
        [&](std::string_view key) { return where(key) + ", rect"; }, mixed));
    auto vector = [&](const char* key, Vector2& out) -> Result<void> {
        if (value.contains(key))
            out = KELVARA_TRY(ReadVector(value[key], where(key) + ", rect '" + key + "'"));
        return {};
    };
    if ((value.contains("anchor") || value.contains("pos")) && !value.contains("size"))
        return MakeError(where(value.contains("anchor") ? "anchor" : "pos") + ": rect 'anchor' and 'pos' go with 'size'");
    if (value.contains("size")) {
        // Shorthand: a fixed-size box whose pivot sits at "pos" from the "anchor" point.
        Vector2 anchor { 0.5f, 0.5f }, pos { 0, 0 };
        Vector2 size = KELVARA_TRY(ReadVector(value["size"], where("size") + ", rect 'size'"));
        KELVARA_TRY_VOID(vector("anchor", anchor));
        KELVARA_TRY_VOID(vector("pos", pos));
        if (!value.contains("pivot"))
            rect.pivot = anchor;
        rect.Place(anchor, pos, size);
    }
    if (value.contains("inset")) {
        // Shorthand: stretch over the parent, inset by [left, top, right, bottom].
        auto& inset = value["inset"];
        float sides[4] = { 0, 0, 0, 0 };
        bool ok = inset.is_array() && inset.size() == 4;
        for (std::size_t i = 0; ok && i < 4; ++i)
            ok = ReadFloat(inset[i], sides[i]);
        if (!ok)
            return MakeError(where("inset") + ", rect 'inset': expected [left, top, right, bottom], got " + inset.dump());
        rect.anchorMin = { 0, 0 };
        rect.anchorMax = { 1, 1 };
        rect.offsetMin = { sides[0], sides[1] };
        rect.offsetMax = { -sides[2], -sides[3] };
    }
    return {};
}

Result<SceneObject*> Build(Scene& scene, SceneObject& parent, const Json& object, LoadContext& context)
{
    if (!object.contains("name") || !object["name"].is_string() || object["name"].get_ref<const std::string&>().empty())
        return MakeError("an object under '" + parent.Path() + "' has no name");
    SceneObject& created = parent.AddChild(object["name"].get<std::string>());
    std::string where = "object '" + created.Path() + "'";
    // The object as messages about the value at `path` name it, with the file that value is in.
    auto at = [&](std::initializer_list<std::string_view> path) {
        std::string file = Origins::FileOf(object, path);
        return file.empty() ? where : where + " (from " + file + ")";
    };
    static const char* known[] = { "name", "id", "active", "template", "rect", "components", "children", "$file", "$origins" };
    for (auto& [key, value] : object.items()) {
        if (!key.starts_with("//") && std::find(std::begin(known), std::end(known), key) == std::end(known))
            return MakeError(at({ key }) + ": unknown key '" + key + "'");
    }
    if (object.contains("id")) {
        if (!object["id"].is_string())
            return MakeError(at({ "id" }) + ": \"id\" is a text, got " + object["id"].dump());
        created.id = object["id"].get<std::string>();
    }
    for (auto key : { "active", "template" }) {
        if (object.contains(key) && !object[key].is_boolean())
            return MakeError(at({ key }) + ": \"" + key + "\" is true or false, got " + object[key].dump());
    }
    if (object.contains("active"))
        created.SetActive(object["active"].get<bool>());
    if (object.contains("template"))
        created.SetTemplate(object["template"].get<bool>());
    if (object.contains("rect"))
        KELVARA_TRY_VOID(ReadRect(
            created.transform, object["rect"], [&](std::string_view key) { return key.empty() ? at({ "rect" }) : at({ "rect", key }); },
            Origins::IsMixed(object, { "rect" })));
    if (object.contains("components")) {
        auto& components = object["components"];
        if (!components.is_object())
            return MakeError(at({ "components" }) + ": \"components\" maps type names to fields, got " + components.dump().substr(0, 80));
        for (auto& [typeName, fields] : components.items()) {
            std::string_view type = typeName;
            auto location = [&](std::string_view field) {
                return (field.empty() ? at({ "components", type }) : at({ "components", type, field })) + ", component '" + std::string(type) + "'";
            };
            const TypeInfo* info = TypeRegistry::Find(typeName);
            if (!info || !info->addTo)
                return MakeError(at({ "components", type }) + ": unknown component type '" + typeName + "'");
            Component& component = info->addTo(created);
            context.owner = &created;
            Json values = fields.is_null() ? Json::object() : fields;
            // Every component has "enabled", so it is read here rather than described by each type.
            if (values.is_object() && values.contains("enabled")) {
                context.location = location("enabled");
                if (!values["enabled"].is_boolean())
                    return context.Fail("\"enabled\" is true or false");
                component.enabled = values["enabled"].get<bool>();
                values.erase("enabled");
            }
            KELVARA_TRY_VOID(LoadFields(*info, info->fromComponent(&component), values, context, location, Origins::IsMixed(object, { "components", type })));
        }
    }
    // Expansion made "children" a list of object descriptions.
    for (auto& child : object["children"])
        KELVARA_TRY_VOID(Build(scene, created, child, context));
    return &created;
}

// Builds the list as one unit: all of it ends up under `parent`, or none. Waking the returned
// objects is left to the caller.
Result<std::vector<SceneObject*>> BuildAll(Scene& scene, SceneObject& parent, const std::vector<Json>& objects)
{
    std::vector<SceneObject*> created;
    // AddChild appends, so whatever lies beyond this count belongs to this call, including a
    // half-built object that never reached `created`.
    std::size_t childrenBefore = parent.Children().size();
    LoadContext context;
    scene.SuspendWaking();
    Result<void> result;
    for (auto& object : objects) {
        auto built = Build(scene, parent, object, context);
        if (!built) {
            result = built.ReleaseError();
            break;
        }
        created.push_back(*built);
    }
    // Run after the last object is built, so a reference may point to an object described further
    // down.
    if (result)
        result = context.ResolveDeferred();
    if (!result) {
        // Nothing has woken yet, so the partial tree goes without any destruction step.
        while (parent.Children().size() > childrenBefore)
            scene.Discard(*parent.Children().back());
        // Both ways out must resume waking, or components added to the scene later would not wake.
        scene.ResumeWaking();
        return result.ReleaseError();
    }
    scene.ResumeWaking();
    return created;
}

}

Result<void> SceneLoader::LoadDocument(Scene& scene, const Json& document, const std::filesystem::path& folder)
{
    if (!document.is_object())
        return MakeError("a scene file holds a JSON object");
    Expander expander(folder);
    KELVARA_TRY_VOID(expander.Import(document, folder, "", 0));
    std::optional<Vector2> canvas;
    if (document.contains("canvas"))
        canvas = KELVARA_TRY(ReadVector(document["canvas"], "scene \"canvas\""));
    std::optional<Vector2> wideCanvas;
    if (document.contains("wideCanvas"))
        wideCanvas = KELVARA_TRY(ReadVector(document["wideCanvas"], "scene \"wideCanvas\""));
    if (!document.contains("objects") || !document["objects"].is_array())
        return MakeError("a scene file lists its top objects in \"objects\"");
    std::vector<Json> expanded;
    for (auto& object : document["objects"])
        expanded.push_back(KELVARA_TRY(expander.Expand(object, folder, "", 0)));
    auto created = KELVARA_TRY(BuildAll(scene, scene.Root(), expanded));
    if (canvas)
        scene.canvasSize = *canvas;
    if (wideCanvas)
        scene.wideCanvasSize = *wideCanvas;
    for (auto* object : created)
        object->WakeTree();
    return {};
}

Result<void> SceneLoader::LoadFile(Scene& scene, const std::filesystem::path& file)
{
    auto document = KELVARA_TRY(ParseFile(file));
    auto result = LoadDocument(scene, document, file.parent_path());
    if (!result)
        return MakeError(file.filename().string() + ": " + result.GetError().message);
    return {};
}

// Starts with no definitions, so "use" finds a name only if an "include" expanded earlier brought
// it in. Relative files are looked up from the working directory.
Result<SceneObject*> SceneLoader::LoadObject(Scene& scene, SceneObject& parent, const Json& object)
{
    Expander expander(".");
    auto expanded = KELVARA_TRY(expander.Expand(object, ".", "", 0));
    auto created = KELVARA_TRY(BuildAll(scene, parent, { expanded }));
    created.front()->WakeTree();
    return created.front();
}

Json SceneLoader::Dump(const SceneObject& object)
{
    Json out = Json::object();
    out["name"] = object.name;
    // Comment keys, skipped when the dump is loaded back: where the object is and where it lands
    // on the canvas.
    out["//path"] = object.Path();
    Rect world = object.transform.WorldRect();
    out["//canvasRect"] = FieldCodec<std::vector<float>>::Dump({ world.x, world.y, world.width, world.height });
    if (!object.id.empty())
        out["id"] = object.id;
    // The object's own flag, not its state in the hierarchy: a child under an inactive parent
    // would otherwise come back inactive itself.
    out["active"] = object.ActiveSelf();
    if (object.IsTemplate())
        out["template"] = true;
    out["rect"] = DumpRecordFields(RecordInfo<RectTransform>(), &object.transform);
    Json components = Json::object();
    for (auto& component : object.Components()) {
        const TypeInfo* info = component->Info();
        if (!info)
            continue;
        Json fields = DumpRecordFields(*info, info->fromComponent(component.get()));
        // Written only when it differs from what Build leaves in place when the key is absent.
        if (!component->enabled)
            fields["enabled"] = false;
        components[info->name] = fields;
    }
    out["components"] = components;
    Json children = Json::array();
    for (auto& child : object.Children())
        children.push_back(Dump(*child));
    out["children"] = children;
    return out;
}

}
