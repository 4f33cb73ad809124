/*
 * Checks how a scene wakes, starts, updates, copies, moves and destroys objects, along with
 * routines, singletons, path lookup and rectangle layout. Most tests build a small tree, run
 * frames with Scene::Step and compare a list of recorded strings with the exact expected order.
 * Probe components write those strings to the shared journal, while Ticker writes to a log owned
 * by its test. The journal outlives a single test, so the fixture empties it before each one, and
 * tests clear it again after setup to look at one frame alone.
 */
#include "engine/scene/Fields.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/Time.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace Engine;

namespace {

std::vector<std::string> journal;
// The label the next Probe takes, so that a probe woken as it is added records its label.
std::string nextLabel;

// Records its hook calls in the journal and can run a test's callback from inside an update or a
// destruction. A callback that captures locals by reference must not run after the test body
// returns, because the scene belongs to the fixture and lives longer than those locals.
class Probe : public Component {
public:
    // Taking the label with exchange leaves nextLabel empty, so a probe added without AddProbe
    // gets an empty label instead of the previous probe's.
    Probe()
        : label(std::exchange(nextLabel, {})) { }

    std::string label;
    Ref<Probe> partner;
    Ref<SceneObject> marker;
    // What a test makes happen inside the hooks, after they are recorded.
    std::function<void()> onUpdate;
    std::function<void()> onDestroy;

    // The partner's label is included so that a test can tell whether references were already set
    // at the moment of waking. With no partner the entry is just "awake" and the label.
    void Awake() override { journal.push_back("awake " + label + (partner ? " partner=" + partner->label : "")); }
    void Start() override { journal.push_back("start " + label); }
    void Update() override
    {
        // The entry is written before the callback runs, so whatever the callback causes is listed
        // after this update. An empty std::function throws when called, hence the test before the
        // call.
        journal.push_back("update " + label);
        if (onUpdate)
            onUpdate();
    }
    void OnDestroy() override
    {
        journal.push_back("destroy " + label);
        if (onDestroy)
            onDestroy();
    }

    // Names the members the Instantiate test expects to find in a copy: the label and both
    // references. The two callbacks are not listed.
    static void Describe(Fields<Probe>& f)
    {
        f.Field("label", &Probe::label).Field("partner", &Probe::partner).Field("marker", &Probe::marker);
    }
};

// The label has to be in place before AddComponent, since on an active object Awake runs inside
// that call. Setting the label on the returned reference would be too late for the "awake" entry.
Probe& AddProbe(SceneObject& object, std::string label)
{
    nextLabel = std::move(label);
    return object.AddComponent<Probe>();
}

class StartsOnly : public Component {
public:
    void Start() override { journal.push_back("start once"); }
};

class Plain : public Component { };

// The override is private, so a check that named the member from outside the class could not reach
// it. The assertion below expects the hook to be detected all the same.
class UpdatesPrivately : public Component {
    void Update() override { }
};

// Declares no hooks itself, so it shows that inherited overrides count.
class DerivedProbe : public Probe { };

// These run at compile time: a type whose hooks are detected wrongly stops the build rather than
// failing a test.
static_assert(FrameHooksOf<Plain>() == FrameHooks::None);
static_assert(FrameHooksOf<StartsOnly>() == FrameHooks::Start);
static_assert(FrameHooksOf<Probe>() == FrameHooks::All);
static_assert(FrameHooksOf<DerivedProbe>() == FrameHooks::All);
static_assert(FrameHooksOf<UpdatesPrivately>() == FrameHooks::Update);

class Counter : public Engine::Singleton<Counter> {
public:
    int count = 0;
};

// Logs the frame number at each stage of a routine and at each update, which shows where in a
// frame the routine resumes. The log pointer must be set before the first update or routine start,
// as neither checks it for null.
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
    // GoogleTest builds a new fixture for each test, so the scene starts fresh, while the journal
    // and the type registrations are shared by the tests of one process. Registration is therefore
    // repeated with the same types and names.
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
    // Labels and references are assigned after the components are added, so waking is held back
    // until the whole row is assembled.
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

    // Passing a component copies the object it sits on, children included, and returns the
    // matching component of the copy.
    auto& copy = scene.Instantiate(head, list);
    // Creation steps ran before Instantiate returned, parent first, with references already set.
    EXPECT_EQ(journal, (std::vector<std::string> { "awake head partner=inner", "awake inner" }));
    auto* copiedInner = copy.Object().Find("Tick")->GetComponent<Probe>();
    // A reference to something inside the copied tree must point at the copied counterpart, while
    // one to an object outside it, such as the marker below, keeps its target.
    EXPECT_EQ(copy.partner, copiedInner);
    EXPECT_NE(copy.partner, &inner);
    EXPECT_EQ(copy.marker, &outside);
    EXPECT_EQ(copiedInner->marker, copy.Object().Find("Tick"));
    EXPECT_FALSE(copy.Object().IsTemplate());
    // The template is child 0 of the list, so the copy added after it is child 1.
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
    // Destroy only schedules the removal, so the object can still be found until the frame has
    // run.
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
    // Setting the label after adding is early enough here, because the object is inactive and the
    // probe has not woken.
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
    // Expected frame numbers are counted from the current value, so the test does not depend on
    // where the counter stands when it begins.
    long long first = Time::frameCount + 1;
    scene.Step(0.016f);
    ticker.StartRoutine(ticker.Run());
    scene.Step(0.016f);
    scene.Step(0.016f);
    auto n = [&](long long k) { return std::to_string(first + k); };
    // Started between frames, it runs at once to its first wait, then resumes after the next
    // frame's updates.
    EXPECT_EQ(log, (std::vector<std::string> { "update " + n(0), "begin " + n(0), "update " + n(1), "end of frame " + n(1), "update " + n(2), "next frame " + n(2) }));
    // The routine ran to its end in the third step, and a finished routine is no longer counted.
    EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST_F(SceneTest, RoutineOfDestroyedComponentStops)
{
    std::vector<std::string> log;
    auto& object = scene.CreateObject("Ticker");
    auto& ticker = object.AddComponent<Ticker>();
    ticker.log = &log;
    // Runs at once to its first wait, so a suspended routine exists when its object is destroyed.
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
    // Two calls to Instance left a single object under the root, so the second call found the
    // first one's component.
    EXPECT_EQ(scene.Root().Children().size(), 1u);

    scene.Destroy(created.Object());
    scene.Step(0.016f);
    // The reference to the first counter is dangling after the step above. Instance must find this
    // hand-placed counter rather than return the old one or create another.
    auto& placed = scene.CreateObject("Placed").AddComponent<Counter>();
    EXPECT_EQ(&Counter::Instance(), &placed);
}

TEST_F(SceneTest, FindByFullPathAndBySuffix)
{
    auto& page = scene.CreateObject("Page");
    page.AddChild("Play");
    auto& other = scene.CreateObject("Other");
    other.AddChild("Play");
    // A failed ASSERT leaves the test, which protects the next line from dereferencing an empty
    // result.
    ASSERT_TRUE(scene.Find("Page/Play"));
    EXPECT_EQ((*scene.Find("//Page/Play"))->Parent(), &page);
    // Both Page and Other have a child named Play, so the suffix alone does not pick one, and the
    // error has to report how many matched.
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
    // The anchors span x 0 to 1000 and y 1000 to 2000. The offsets move the corners to (10, 1000)
    // and (990, 1900), giving a size of 980 by 900. The box is centred on the panel's centre (500,
    // 1450), so its corner lies at (450, 1425).
    EXPECT_EQ(panel.transform.WorldRect(), (Rect { 10, 1000, 980, 900 }));
    EXPECT_EQ(box.transform.WorldRect(), (Rect { 450, 1425, 100, 50 }));
    // Doubling around (500, 1450) gives 1960 by 1800 with its corner at (500 - 980, 1450 - 900).
    // The box keeps its centre and becomes 200 by 100.
    panel.transform.localScale = { 2, 2 };
    // Scaled around the panel's centre, and the box with it.
    EXPECT_EQ(panel.transform.WorldRect(), (Rect { -480, 550, 1960, 1800 }));
    EXPECT_EQ(box.transform.WorldRect(), (Rect { 400, 1400, 200, 100 }));
}

TEST_F(SceneTest, HierarchyActivityFollowsActivationTemplatesAndMoves)
{
    auto& shown = scene.CreateObject("Shown");
    auto& hidden = scene.CreateObject("Hidden");
    hidden.SetActive(false);
    auto& row = scene.CreateObject("Row", &shown);
    auto& cell = row.AddChild("Cell");
    AddProbe(cell, "cell");
    scene.Step(0.016f);
    journal.clear();

    // The cases run in order and each starts from the state the previous one left, so adding,
    // removing or reordering one changes what the later ones test.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool active;
    } cases[] = {
        { "moved under an inactive parent", [&] { row.SetParent(hidden); }, false },
        { "that parent activated", [&] { hidden.SetActive(true); }, true },
        { "that parent deactivated again", [&] { hidden.SetActive(false); }, false },
        { "moved back under an active parent", [&] { row.SetParent(shown); }, true },
        { "its parent made a template", [&] { shown.SetTemplate(true); }, false },
        { "the template switch undone", [&] { shown.SetTemplate(false); }, true },
        { "deactivated itself", [&] { row.SetActive(false); }, false },
        { "moved while inactive", [&] { row.SetParent(hidden); hidden.SetActive(true); }, false },
        { "activated under an active parent", [&] { row.SetActive(true); }, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Asked before the change too, so that a stale cached answer would show.
        (void)cell.IsActiveInHierarchy();
        c.change();
        EXPECT_EQ(row.IsActiveInHierarchy(), c.active);
        EXPECT_EQ(cell.IsActiveInHierarchy(), c.active);
        journal.clear();
        scene.Step(0.016f);
        // Woken and started once, at the beginning; after that only updates, while active.
        EXPECT_EQ(journal, c.active ? std::vector<std::string> { "update cell" } : std::vector<std::string> {});
    }
}

TEST_F(SceneTest, ChangesDuringAFrameReachTheComponentsStillToRunInIt)
{
    auto& first = AddProbe(scene.CreateObject("First"), "first");
    auto& group = scene.CreateObject("Group");
    AddProbe(group.AddChild("Member"), "member");
    auto& doomed = AddProbe(scene.CreateObject("Doomed"), "doomed");
    auto& late = AddProbe(scene.CreateObject("Late"), "late");
    late.enabled = false;
    auto& asleep = scene.CreateObject("Asleep");
    asleep.SetActive(false);
    AddProbe(asleep, "asleep");
    auto& fresh = scene.CreateObject("Fresh");
    scene.Step(0.016f);
    journal.clear();

    // Runs inside the first object's update, before the others have had their turn, so each change
    // meets components still waiting in the same frame.
    first.onUpdate = [&] {
        group.SetActive(false);
        scene.Destroy(doomed.Object());
        late.enabled = true;
        asleep.SetActive(true);
        AddProbe(fresh, "fresh");
        // Without this the callback would run again next frame and use doomed, which is freed at
        // the end of this one.
        first.onUpdate = nullptr;
    };
    scene.Step(0.016f);
    // The deactivated member is skipped at once; the destroyed one still runs this frame; what
    // was enabled, woken or added waits for the next frame.
    EXPECT_EQ(journal, (std::vector<std::string> { "update first", "awake asleep", "awake fresh", "update doomed", "destroy doomed" }));
    journal.clear();
    scene.Step(0.016f);
    // All starts come before the first update, and both groups follow the order of the objects in
    // the tree. Late, asleep and fresh get their delayed start here.
    EXPECT_EQ(journal, (std::vector<std::string> { "start late", "start asleep", "start fresh", "update first", "update late", "update asleep", "update fresh" }));

    // Activated during a frame, the group's member waits for the next one; deactivated and
    // activated again within a frame, it runs in that frame.
    first.onUpdate = [&] { group.SetActive(true); };
    journal.clear();
    scene.Step(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string> { "update first", "update late", "update asleep", "update fresh" }));
    first.onUpdate = [&] {
        group.SetActive(false);
        group.SetActive(true);
    };
    journal.clear();
    scene.Step(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string> { "update first", "update member", "update late", "update asleep", "update fresh" }));
}

TEST_F(SceneTest, DestroyingManyRowsFreesThemInDestroyOrderAndKeepsTheOthersInOrder)
{
    auto& list = scene.CreateObject("List");
    std::vector<Probe*> rows;
    for (int i = 0; i < 6; ++i) {
        rows.push_back(&AddProbe(list.AddChild("Row" + std::to_string(i)), "row" + std::to_string(i)));
    }
    scene.Step(0.016f);
    // Row 3's destruction step destroys row 5, which is then freed after the others; row 0
    // destroys row 2 while the frame's updates run.
    rows[3]->onDestroy = [&] { scene.Destroy(rows[5]->Object()); };
    rows[0]->onUpdate = [&] { scene.Destroy(rows[2]->Object()); };
    scene.Destroy(rows[4]->Object());
    scene.Destroy(rows[1]->Object());
    scene.Destroy(rows[3]->Object());
    // Taken while the row is alive, the token lets the test ask later whether it was freed without
    // touching the dangling pointer in rows.
    auto row5 = rows[5]->Object().GetLifeToken();
    journal.clear();
    scene.Step(0.016f);
    // Rows 4, 1 and 3 were queued before the frame, row 2 during its updates and row 5 during row
    // 3's destruction, so they are freed as 4, 1, 3, 2, 5. All six still update first.
    EXPECT_EQ(journal, (std::vector<std::string> { "update row0", "update row1", "update row2", "update row3", "update row4", "update row5", "destroy row4", "destroy row1", "destroy row3", "destroy row2", "destroy row5" }));
    EXPECT_TRUE(row5.expired());
    std::vector<std::string> left;
    for (auto& child : list.Children())
        left.push_back(child->name);
    EXPECT_EQ(left, (std::vector<std::string> { "Row0" }));
    // The callback refers to row 2, which no longer exists, so it must be removed before the next
    // step.
    rows[0]->onUpdate = nullptr;
    journal.clear();
    scene.Step(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string> { "update row0" }));
}

TEST_F(SceneTest, UpdatesFollowTheTreeOrderAfterMovesAndAStartOnlyComponentStartsOnce)
{
    auto& a = scene.CreateObject("A");
    AddProbe(a, "a");
    auto& b = scene.CreateObject("B");
    AddProbe(b, "b");
    b.AddComponent<StartsOnly>();
    b.AddComponent<Plain>();
    auto& c = scene.CreateObject("C");
    AddProbe(c, "c");
    scene.Step(0.016f);
    // Wakes are recorded while the tree is built, then the step runs all starts before any update.
    // On one object, components start in the order they were added; Plain records nothing.
    EXPECT_EQ(journal, (std::vector<std::string> { "awake a", "awake b", "awake c", "start a", "start b", "start once", "start c", "update a", "update b", "update c" }));

    journal.clear();
    scene.Step(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string> { "update a", "update b", "update c" }));

    c.SetSiblingIndex(0);
    journal.clear();
    scene.Step(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string> { "update c", "update a", "update b" }));
    // Switching an object off and on between frames must not move it to another place in the
    // update order.
    b.SetActive(false);
    b.SetActive(true);
    journal.clear();
    scene.Step(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string> { "update c", "update a", "update b" }));

    // A parent updates before its children and a whole subtree before the next sibling, so c, a, b
    // stays the expected order here and after b moves under a.
    a.SetParent(c);
    journal.clear();
    scene.Step(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string> { "update c", "update a", "update b" }));
    b.SetParent(a);
    journal.clear();
    scene.Step(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string> { "update c", "update a", "update b" }));
    // The moves leave c holding a, and a holding b. The expected count of 3 therefore includes c
    // itself and reaches below its direct children.
    EXPECT_EQ(c.MarkedInSubtree(TreeMark::Frame), 3);
}
