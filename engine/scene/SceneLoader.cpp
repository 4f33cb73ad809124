#include "engine/scene/SceneLoader.h"

#include "engine/scene/Fields.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

#include <fstream>
#include <map>

namespace Engine {

namespace {

constexpr int MAX_DEPTH = 64;

Result<Json> ParseFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        return MakeError("cannot open scene file " + file.string());
    Json json = Json::parse(in, nullptr, false, true);
    if (json.is_discarded())
        return MakeError(file.string() + ": not valid JSON");
    if (!json.is_object())
        return MakeError(file.string() + ": expected a JSON object");
    return json;
}

// Expands "use" and "include" into plain object trees, collecting definitions on the way.
class Expander {
public:
    std::map<std::string, Json> defs;

    Result<void> Import(const Json& document, const std::filesystem::path& folder, int depth)
    {
        if (depth > MAX_DEPTH)
            return MakeError("scene files import each other too deeply");
        if (document.contains("imports")) {
            for (auto& entry : document["imports"]) {
                if (!entry.is_string())
                    return MakeError("\"imports\" lists file names");
                auto file = folder / entry.get<std::string>();
                auto imported = KELVARA_TRY(ParseFile(file));
                KELVARA_TRY_VOID(Import(imported, file.parent_path(), depth + 1));
            }
        }
        if (document.contains("defs")) {
            if (!document["defs"].is_object())
                return MakeError("\"defs\" maps names to objects");
            for (auto& [name, def] : document["defs"].items())
                defs[name] = Located(def, folder);
        }
        return {};
    }

    Result<Json> Expand(const Json& object, const std::filesystem::path& folder, int depth)
    {
        if (depth > MAX_DEPTH)
            return MakeError("\"use\" and \"include\" nest too deeply (a definition may use itself)");
        if (!object.is_object())
            return MakeError("expected an object description, got " + object.dump().substr(0, 80));
        Json base = Json::object();
        std::filesystem::path childFolder = folder;
        if (object.contains("use")) {
            auto name = object["use"].get<std::string>();
            auto it = defs.find(name);
            if (it == defs.end())
                return MakeError("object '" + object.value("name", std::string("?")) + "': no definition '" + name + "'");
            base = KELVARA_TRY(Expand(it->second, it->second.value("$folder", folder.string()), depth + 1));
        } else if (object.contains("include")) {
            auto file = folder / object["include"].get<std::string>();
            auto document = KELVARA_TRY(ParseFile(file));
            KELVARA_TRY_VOID(Import(document, file.parent_path(), depth + 1));
            if (!document.contains("object"))
                return MakeError(file.string() + ": an included file holds one \"object\"");
            base = KELVARA_TRY(Expand(document["object"], file.parent_path(), depth + 1));
        }
        return Merge(std::move(base), object, childFolder, depth);
    }

private:
    static Json Located(Json def, const std::filesystem::path& folder)
    {
        def["$folder"] = folder.string();
        return def;
    }

    Result<Json> Merge(Json base, const Json& overlay, const std::filesystem::path& folder, int depth)
    {
        for (auto& [key, value] : overlay.items()) {
            if (key == "use" || key == "include" || key == "$folder" || key == "children")
                continue;
            if ((key == "rect" || key == "components") && base.contains(key) && value.is_object()) {
                for (auto& [inner, innerValue] : value.items()) {
                    if (key == "components" && base[key].contains(inner) && innerValue.is_object()) {
                        for (auto& [field, fieldValue] : innerValue.items())
                            base[key][inner][field] = fieldValue;
                    } else {
                        base[key][inner] = innerValue;
                    }
                }
                continue;
            }
            base[key] = value;
        }
        base.erase("$folder");
        if (!base.contains("children"))
            base["children"] = Json::array();
        if (!overlay.contains("children"))
            return base;
        if (!overlay["children"].is_array())
            return MakeError("object '" + base.value("name", std::string("?")) + "': \"children\" is a list");
        for (auto& child : overlay["children"]) {
            if (!child.is_object())
                return MakeError("object '" + base.value("name", std::string("?")) + "': a child is an object");
            Json* existing = nullptr;
            if (child.contains("name")) {
                for (auto& candidate : base["children"]) {
                    if (candidate.value("name", std::string()) == child["name"])
                        existing = &candidate;
                }
            }
            bool fresh = child.contains("use") || child.contains("include");
            if (existing && !fresh) {
                *existing = KELVARA_TRY(Merge(std::move(*existing), child, folder, depth + 1));
                continue;
            }
            Json expanded = KELVARA_TRY(Expand(child, folder, depth + 1));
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
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        return MakeError(where + ": expected [x, y], got " + value.dump());
    return Vector2 { value[0].get<float>(), value[1].get<float>() };
}

// The stored placement goes through RectTransform's field description; the shorthands below
// are read after it, since "size" places the box around the pivot.
Result<void> ReadRect(RectTransform& rect, const Json& value, const std::string& where)
{
    if (!value.is_object())
        return MakeError(where + ": \"rect\" is an object");
    static constexpr const char* SHORTHANDS[] = { "size", "anchor", "pos", "inset" };
    Json stored = value;
    for (auto* key : SHORTHANDS)
        stored.erase(key);
    LoadContext context;
    context.location = where + ", rect";
    KELVARA_TRY_VOID(LoadRecordFields(RecordInfo<RectTransform>(), &rect, stored, context));
    auto vector = [&](const char* key, Vector2& out) -> Result<void> {
        if (value.contains(key))
            out = KELVARA_TRY(ReadVector(value[key], where + ", rect '" + key + "'"));
        return {};
    };
    if (value.contains("size")) {
        // Shorthand: a fixed-size box whose pivot sits at "pos" from the "anchor" point.
        Vector2 anchor { 0.5f, 0.5f }, pos { 0, 0 };
        Vector2 size = KELVARA_TRY(ReadVector(value["size"], where + ", rect 'size'"));
        KELVARA_TRY_VOID(vector("anchor", anchor));
        KELVARA_TRY_VOID(vector("pos", pos));
        if (!value.contains("pivot"))
            rect.pivot = anchor;
        rect.Place(anchor, pos, size);
    }
    if (value.contains("inset")) {
        // Shorthand: stretch over the parent, inset by [left, top, right, bottom].
        auto& inset = value["inset"];
        if (!inset.is_array() || inset.size() != 4)
            return MakeError(where + ": rect 'inset' is [left, top, right, bottom]");
        rect.anchorMin = { 0, 0 };
        rect.anchorMax = { 1, 1 };
        rect.offsetMin = { inset[0].get<float>(), inset[1].get<float>() };
        rect.offsetMax = { -inset[2].get<float>(), -inset[3].get<float>() };
    }
    return {};
}

Result<SceneObject*> Build(Scene& scene, SceneObject& parent, const Json& object, LoadContext& context)
{
    std::string name = object.value("name", std::string());
    if (name.empty())
        return MakeError("an object under '" + parent.Path() + "' has no name");
    SceneObject& created = parent.AddChild(name);
    std::string where = "object '" + created.Path() + "'";
    static const char* known[] = { "name", "id", "active", "template", "rect", "components", "children", "//" };
    for (auto& [key, value] : object.items()) {
        bool ok = false;
        for (auto* k : known)
            ok = ok || key == k || key.starts_with("//");
        if (!ok)
            return MakeError(where + ": unknown key '" + key + "'");
    }
    if (object.contains("id"))
        created.id = object["id"].get<std::string>();
    if (object.contains("active")) {
        if (!object["active"].is_boolean())
            return MakeError(where + ": \"active\" is true or false");
        created.SetActive(object["active"].get<bool>());
    }
    if (object.contains("template"))
        created.SetTemplate(object["template"].get<bool>());
    if (object.contains("rect"))
        KELVARA_TRY_VOID(ReadRect(created.transform, object["rect"], where));
    if (object.contains("components")) {
        auto& components = object["components"];
        if (!components.is_object())
            return MakeError(where + ": \"components\" maps type names to fields");
        for (auto& [typeName, fields] : components.items()) {
            const TypeInfo* info = TypeRegistry::Find(typeName);
            if (!info || !info->addTo)
                return MakeError(where + ": unknown component type '" + typeName + "'");
            Component& component = info->addTo(created);
            context.owner = &created;
            context.location = where + ", component '" + typeName + "'";
            Json values = fields.is_null() ? Json::object() : fields;
            // Every component has "enabled", so it is read here rather than described by each type.
            if (values.is_object() && values.contains("enabled")) {
                if (!values["enabled"].is_boolean())
                    return context.Fail("\"enabled\" is true or false");
                component.enabled = values["enabled"].get<bool>();
                values.erase("enabled");
            }
            KELVARA_TRY_VOID(LoadRecordFields(*info, info->fromComponent(&component), values, context));
        }
    }
    if (object.contains("children")) {
        for (auto& child : object["children"])
            KELVARA_TRY_VOID(Build(scene, created, child, context));
    }
    return &created;
}

Result<std::vector<SceneObject*>> BuildAll(Scene& scene, SceneObject& parent, const std::vector<Json>& objects)
{
    std::vector<SceneObject*> created;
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
    if (result)
        result = context.ResolveDeferred();
    if (!result) {
        // Nothing has woken yet, so the partial tree goes without any destruction step.
        while (parent.Children().size() > childrenBefore)
            scene.Discard(*parent.Children().back());
        scene.ResumeWaking();
        return result.ReleaseError();
    }
    scene.ResumeWaking();
    return created;
}

}

Result<void> SceneLoader::LoadDocument(Scene& scene, const Json& document, const std::filesystem::path& folder)
{
    Expander expander;
    KELVARA_TRY_VOID(expander.Import(document, folder, 0));
    if (document.contains("canvas")) {
        auto size = KELVARA_TRY(ReadVector(document["canvas"], "scene \"canvas\""));
        scene.canvasSize = size;
    }
    if (!document.contains("objects") || !document["objects"].is_array())
        return MakeError("a scene file lists its top objects in \"objects\"");
    std::vector<Json> expanded;
    for (auto& object : document["objects"])
        expanded.push_back(KELVARA_TRY(expander.Expand(object, folder, 0)));
    auto created = KELVARA_TRY(BuildAll(scene, scene.Root(), expanded));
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

Result<SceneObject*> SceneLoader::LoadObject(Scene& scene, SceneObject& parent, const Json& object)
{
    Expander expander;
    auto expanded = KELVARA_TRY(expander.Expand(object, ".", 0));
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
