#pragma once

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeInfo.h"

namespace Engine {

// Base of single-instance components. Instance() returns the live instance, else the first
// active one in the scene, else a new object named after the type with a fresh T on it.
template<typename T>
class Singleton : public Component {
public:
    static T& Instance()
    {
        if (instance && !token.expired())
            return *instance;
        instance = nullptr;
        Scene* scene = Scene::Current();
        if (auto* found = scene->FindObjectOfType<T>())
            Remember(found);
        if (!instance) {
            SceneObject& object = scene->CreateObject(TypeRegistry::NameOf<T>());
            Remember(&object.AddComponent<T>());
        }
        return *instance;
    }

    // Derived classes that add their own destruction step call this one too.
    void OnDestroy() override
    {
        if (instance == static_cast<T*>(this))
            instance = nullptr;
    }

private:
    static void Remember(T* found)
    {
        instance = found;
        token = found->GetLifeToken();
    }

    static inline T* instance = nullptr;
    static inline LifeToken token;
};

}
