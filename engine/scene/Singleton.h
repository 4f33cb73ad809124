#pragma once

#include "engine/scene/Ref.h"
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
        if (instance)
            return *instance;
        Engine::Scene* scene = Engine::Scene::Current();
        instance = scene->FindObjectOfType<T>();
        if (!instance) {
            Engine::SceneObject& object = scene->CreateObject(Engine::TypeRegistry::NameOf<T>());
            instance = object.AddComponent<T>();
        }
        return *instance;
    }

    // Derived classes that add their own destruction step call this one too.
    void OnDestroy() override
    {
        if (instance == static_cast<T*>(this))
            instance.reset();
    }

private:
    static inline Engine::Ref<T> instance;
};

}
