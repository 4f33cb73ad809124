/*
 * Registers two small component types and checks what the registry then holds: a repeated
 * registration gives back the existing description, and a taken name stays with its first type.
 * The second test then loads a scene through that name to show that the first type still works.
 * The registry is reached through static calls, so the two tests use different names.
 */
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

struct First : Component {
    int count = 0;
    static void Describe(Fields<First>& f) { f.Field("count", &First::count); }
};

struct Second : Component {
    std::string label;
    static void Describe(Fields<Second>& f) { f.Field("label", &Second::label); }
};

}

TEST(TypeRegistryTest, RegisteringTheSameTypeAgainKeepsOneDescription)
{
    TypeInfo& once = TypeRegistry::RegisterComponent<First>("RegistryFirst");
    TypeInfo& twice = TypeRegistry::RegisterComponent<First>("RegistryFirst");
    EXPECT_EQ(&once, &twice);
    EXPECT_EQ(once.fields.size(), 1u);
}

TEST(TypeRegistryTest, ASecondTypeUnderATakenNameIsRefusedAndTheFirstStaysUsable)
{
    const TypeInfo& first = TypeRegistry::RegisterComponent<First>("RegistryShared");
    // Debug builds stop at the refusal; release builds log it and keep the first type.
    EXPECT_DEBUG_DEATH(TypeRegistry::RegisterComponent<Second>("RegistryShared"), "already taken by another type");

    // A debug build runs the refused call in a child process that dies, a release build runs it
    // right here. The checks below hold after either.
    EXPECT_EQ(TypeRegistry::Find("RegistryShared"), &first);
    EXPECT_EQ(TypeRegistry::Of<Second>(), nullptr);
    Scene scene;
    auto loaded = SceneLoader::LoadDocument(scene, Json::parse(R"({
      "objects": [{ "name": "A", "components": { "RegistryShared": { "count": 4 } } }] })"),
        ".");
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    auto object = scene.Find("A");
    ASSERT_TRUE(object);
    auto* component = (*object)->GetComponent<First>();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->count, 4);
}
