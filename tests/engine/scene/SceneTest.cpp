#include "engine/scene/Fields.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace {

std::vector<std::string> journal;

class Probe : public Component {
public:
    std::string label;
    Ref<Probe> partner;
    Ref<SceneObject> marker;

    void Awake() override { journal.push_back("awake " + label + (partner ? " partner=" + partner->label : "")); }
    void Start() override { journal.push_back("start " + label); }
    void Update() override { journal.push_back("update " + label); }
    void OnDestroy() override { journal.push_back("destroy " + label); }

    static void Describe(Fields<Probe>& f)
    {
        f.Field("label", &Probe::label).Field("partner", &Probe::partner).Field("marker", &Probe::marker);
    }
};

class Counter : public Engine::Singleton<Counter> {
public:
    int count = 0;
};

class Ticker : public Component {
public:
    std::vector<std::string>* log = nullptr;
    Routine Run()
    {
        log->push_back("begin " + std::to_string(Time::frameCount));
        co_await WaitForEndOfFrame {};
        log->push_back("end of frame " + std::to_string(Time::frameCount));
        co_await NextFrame {};
        log->push_back("next frame " + std::to_string(Time::frameCount));
    }
    void Update() override { log->push_back("update " + std::to_string(Time::frameCount)); }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        journal.clear();
        TypeRegistry::RegisterComponent<Probe>("Probe");
        TypeRegistry::RegisterComponent<Counter>("Counter");
    }
    Scene scene;
};

}

TEST_F(SceneTest, InstantiateRemapsInnerReferencesAndWakesCopiesAtOnce)
{
    auto& list = scene.CreateObject("List");
    scene.SuspendWaking();
    auto& templ = scene.CreateObject("Row", &list);
    templ.SetTemplate(true);
    auto& outside = scene.CreateObject("Outside");
    auto& head = templ.AddComponent<Probe>();
    head.label = "head";
    auto& tick = templ.AddChild("Tick");
    auto& inner = tick.AddComponent<Probe>();
    inner.label = "inner";
    head.partner = &inner;
    head.marker = &outside;
    inner.marker = &tick;
    scene.ResumeWaking();
    journal.clear();

    auto& copy = scene.Instantiate(head, list);
    // Creation steps ran before Instantiate returned, parent first, with references already set.
    EXPECT_EQ(journal, (std::vector<std::string> { "awake head partner=inner", "awake inner" }));
    auto* copiedInner = copy.Object().Find("Tick")->GetComponent<Probe>();
    EXPECT_EQ(copy.partner, copiedInner);
    EXPECT_NE(copy.partner, &inner);
    EXPECT_EQ(copy.marker, &outside);
    EXPECT_EQ(copiedInner->marker, copy.Object().Find("Tick"));
    EXPECT_FALSE(copy.Object().IsTemplate());
    EXPECT_EQ(copy.Object().SiblingIndex(), 1);
}

TEST_F(SceneTest, DestroyTakesEffectAtTheEndOfTheFrame)
{
    auto& a = scene.CreateObject("A");
    a.AddComponent<Probe>().label = "a";
    auto& b = scene.CreateObject("B");
    b.AddComponent<Probe>().label = "b";
    scene.Step(0.016f);
    journal.clear();

    scene.Destroy(a);
    EXPECT_TRUE(scene.Find("A"));
    scene.Step(0.016f);
    // A still updates in the frame it was destroyed in and is freed after the frame.
    EXPECT_EQ(journal, (std::vector<std::string> { "update a", "update b", "destroy a" }));
    EXPECT_FALSE(scene.Find("A"));
}

TEST_F(SceneTest, InactiveObjectsWakeWhenFirstActivated)
{
    auto& hidden = scene.CreateObject("Hidden");
    hidden.SetActive(false);
    hidden.AddComponent<Probe>().label = "late";
    EXPECT_TRUE(journal.empty());
    scene.Step(0.016f);
    EXPECT_TRUE(journal.empty());
    hidden.SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string> { "awake late" }));
    scene.Step(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string> { "awake late", "start late", "update late" }));
}

TEST_F(SceneTest, RoutinesResumeAfterTheFramesUpdates)
{
    std::vector<std::string> log;
    auto& object = scene.CreateObject("Ticker");
    auto& ticker = object.AddComponent<Ticker>();
    ticker.log = &log;
    long long first = Time::frameCount + 1;
    scene.Step(0.016f);
    ticker.StartRoutine(ticker.Run());
    scene.Step(0.016f);
    scene.Step(0.016f);
    auto n = [&](long long k) { return std::to_string(first + k); };
    // Started between frames, it runs at once to its first wait, then resumes after the next
    // frame's updates.
    EXPECT_EQ(log, (std::vector<std::string> { "update " + n(0), "begin " + n(0), "update " + n(1), "end of frame " + n(1),
                       "update " + n(2), "next frame " + n(2) }));
    EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST_F(SceneTest, RoutineOfDestroyedComponentStops)
{
    std::vector<std::string> log;
    auto& object = scene.CreateObject("Ticker");
    auto& ticker = object.AddComponent<Ticker>();
    ticker.log = &log;
    ticker.StartRoutine(ticker.Run());
    scene.Destroy(object);
    scene.Step(0.016f);
    EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST_F(SceneTest, SingletonFindsCreatesAndSearchesAgainAfterDestroy)
{
    Counter& created = Counter::Instance();
    EXPECT_EQ(created.Object().name, "Counter");
    EXPECT_EQ(&Counter::Instance(), &created);
    EXPECT_EQ(scene.Root().Children().size(), 1u);

    scene.Destroy(created.Object());
    scene.Step(0.016f);
    auto& placed = scene.CreateObject("Placed").AddComponent<Counter>();
    EXPECT_EQ(&Counter::Instance(), &placed);
}

TEST_F(SceneTest, FindByFullPathAndBySuffix)
{
    auto& page = scene.CreateObject("Page");
    page.AddChild("Play");
    auto& other = scene.CreateObject("Other");
    other.AddChild("Play");
    ASSERT_TRUE(scene.Find("Page/Play"));
    EXPECT_EQ((*scene.Find("//Page/Play"))->Parent(), &page);
    auto ambiguous = scene.Find("//Play");
    ASSERT_FALSE(ambiguous);
    EXPECT_NE(ambiguous.GetError().message.find("2 objects"), std::string::npos);
    EXPECT_FALSE(scene.Find("//Missing"));
}

TEST_F(SceneTest, RectTransformAnchorsOffsetsAndScale)
{
    scene.canvasSize = { 1000, 2000 };
    auto& panel = scene.CreateObject("Panel");
    panel.transform.anchorMin = { 0, 0.5f };
    panel.transform.anchorMax = { 1, 1 };
    panel.transform.offsetMin = { 10, 0 };
    panel.transform.offsetMax = { -10, -100 };
    auto& box = panel.AddChild("Box");
    box.transform.Place({ 0.5f, 0.5f }, { 0, 0 }, { 100, 50 });
    EXPECT_EQ(panel.transform.WorldRect(), (Rect { 10, 1000, 980, 900 }));
    EXPECT_EQ(box.transform.WorldRect(), (Rect { 450, 1425, 100, 50 }));
    panel.transform.localScale = { 2, 2 };
    // Scaled around the panel's centre, and the box with it.
    EXPECT_EQ(panel.transform.WorldRect(), (Rect { -480, 550, 1960, 1800 }));
    EXPECT_EQ(box.transform.WorldRect(), (Rect { 400, 1400, 200, 100 }));
}
