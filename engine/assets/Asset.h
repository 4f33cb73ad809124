#pragma once

#include <string>

namespace Engine {

struct TypeInfo;

// An authored, read-only piece of content loaded from the content folder and shared for the
// life of the process (a level, a localized text, an audio clip).
class Asset {
public:
    virtual ~Asset() = default;

    // The resource path it was loaded from, without extension ("Trainings/Level01").
    const std::string& Path() const { return path; }
    // What the type registry knows of this asset's type.
    const TypeInfo* Info() const { return type; }

private:
    friend class Resources;
    std::string path;
    const TypeInfo* type = nullptr;
};

}
