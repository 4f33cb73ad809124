/*
 * Pins down how an event treats its handlers: they run in the order they were added, one added
 * during a raise waits for the next raise, and a member function subscribed on a component stops
 * being called once the component is freed. Handlers write to locals that the checks read after
 * each raise.
 */
#include "engine/core/Event.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace {

class Listener : public Component {
public:
    // Must point at the test's vector before the first raise, since Hear writes through it
    // unchecked.
    std::vector<std::string>* log = nullptr;
    virtual void Hear(int value) { log->push_back("base " + std::to_string(value)); }
};

class LoudListener : public Listener {
public:
    void Hear(int value) override { log->push_back("loud " + std::to_string(value)); }
};

}

TEST(EventTest, HandlersRunInSubscriptionOrderAndEmptyEventsAreSkipped)
{
    Event<int> event;
    EXPECT_FALSE(event.HasSubscribers());
    event.Invoke(1); // nothing to run

    std::vector<std::string> log;
    event += [&](int v) { log.push_back("a" + std::to_string(v)); };
    event += [&](int v) { log.push_back("b" + std::to_string(v)); };
    EXPECT_TRUE(event.HasSubscribers());
    event.Invoke(7);
    EXPECT_EQ(log, (std::vector<std::string> { "a7", "b7" }));
}

TEST(EventTest, CalleeAppendsToCallersEventPassedByReference)
{
    Event<> completed;
    std::vector<int> order;
    auto appendStop = [&](Event<>& callback) { callback += [&] { order.push_back(2); }; };
    completed += [&] { order.push_back(1); };
    appendStop(completed);
    completed.Invoke();
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
}

TEST(EventTest, HandlerAddedWhileRaisingWaitsForTheNextRaise)
{
    Event<> event;
    int late = 0;
    // Each run of the outer handler adds one more inner handler. The second raise runs the inner
    // one from the first raise, giving 1, and adds another that has not run yet.
    event += [&] { event += [&] { ++late; }; };
    event.Invoke();
    EXPECT_EQ(late, 0);
    event.Invoke();
    EXPECT_EQ(late, 1);
}

TEST(EventTest, SubscribedOperationRunsThroughItsVirtualSlotAndStopsAfterDestroy)
{
    Scene scene;
    std::vector<std::string> log;
    auto& object = scene.CreateObject("Listener");
    Listener& listener = object.AddComponent<LoudListener>();
    listener.log = &log;

    Event<int> event;
    // The pointer names the base operation, yet the log must read "loud", so the call has to
    // dispatch virtually.
    event.Subscribe(&listener, &Listener::Hear);
    event.Invoke(1);
    scene.Destroy(object);
    event.Invoke(2); // destroyed, but not freed until the frame ends
    scene.Step(1.0f / 60);
    event.Invoke(3);
    EXPECT_EQ(log, (std::vector<std::string> { "loud 1", "loud 2" }));
    EXPECT_FALSE(event.HasSubscribers());
}
