/*
 * Drives a scene frame by frame and tells its caller how long it may sleep in between. The
 * constructor hooks tweens and HTTP polling into the scene's step, so both run as part of Step,
 * and requests for another frame made along the way end up in SecondsToNextFrame.
 */
#include "engine/ui/FrameLoop.h"

#include "engine/services/Speech.h"
#include "engine/ui/KeyboardFocus.h"

#include "engine/scene/FrameRequest.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/services/HttpClient.h"
#include "engine/services/Tweens.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Input.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

FrameLoop::FrameLoop(Scene& scene)
    : scene(scene)
{
    scene.AddFrameService([](float deltaTime) { Tweens::Update(deltaTime); });
    scene.AddFrameService([](float) { HttpClient::Shared().Poll(); });
    // Lays the scene out once up front, so that input arriving before the first frame meets placed
    // widgets.
    LayoutRebuilder::RebuildAll(scene.Root());
}

FrameLoop::~FrameLoop()
{
    // The callbacks of requests still pending belong to this loop's scene, which goes next.
    HttpClient::Shared().CancelAll();
}

void FrameLoop::Step(float deltaTime)
{
    // A request made between frames (by input handling, say) is met by this frame itself.
    FrameRequest::Take();
    scene.Step(deltaTime);
    // Follows the scene's step, so the layout takes in what this frame's updates changed.
    LayoutRebuilder::RebuildAll(scene.Root());
    KeyboardFocus::EndFrame(scene);
    Speech::EndFrame();
    Input::EndFrame();
    nextFrameRequested = FrameRequest::Take();
    ++frames;
}

void FrameLoop::RunFor(float seconds, float deltaTime)
{
    if (deltaTime <= 0)
        return;
    // Rounds up to whole frames, less a small tolerance for division error: 0.25 s at 0.1 gives 3
    // frames, 1 s gives 10. Zero or negative seconds run none.
    long long count = std::llround(std::ceil(seconds / deltaTime - 1e-4));
    for (long long i = 0; i < count; ++i)
        Step(deltaTime);
}

double FrameLoop::SecondsToNextFrame() const
{
    if (nextFrameRequested || Tweens::NeedFrames())
        return 0;
    // Infinity means nothing is scheduled; each source below can only shorten the wait.
    double seconds = std::numeric_limits<double>::infinity();
    seconds = std::min(seconds, scene.NextRoutineTime() - Time::time);
    if (EventSystem::Focused())
        seconds = std::min(seconds, InputField::NextCaretChange(Time::time));
    if (HttpClient::Shared().PendingCount() > 0)
        seconds = std::min(seconds, HTTP_POLL_SECONDS);
    // An overdue routine makes the wait negative, which becomes 0.
    return std::max(seconds, 0.0);
}

}
