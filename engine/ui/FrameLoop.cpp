#include "engine/ui/FrameLoop.h"

#include "engine/scene/Scene.h"
#include "engine/services/HttpClient.h"
#include "engine/services/Tweens.h"
#include "engine/ui/Input.h"
#include "engine/ui/LayoutGroup.h"

#include <cmath>

namespace Engine {

FrameLoop::FrameLoop(Scene& scene)
    : scene(scene)
{
    scene.AddFrameService([](float deltaTime) { Tweens::Update(deltaTime); });
    scene.AddFrameService([](float) { HttpClient::Shared().Poll(); });
    LayoutRebuilder::RebuildAll(scene.Root());
}

FrameLoop::~FrameLoop()
{
    // The callbacks of requests still pending belong to this loop's scene, which goes next.
    HttpClient::Shared().CancelAll();
}

void FrameLoop::Step(float deltaTime)
{
    scene.Step(deltaTime);
    LayoutRebuilder::RebuildAll(scene.Root());
    Input::EndFrame();
    ++frames;
}

void FrameLoop::RunFor(float seconds, float deltaTime)
{
    if (deltaTime <= 0)
        return;
    long long count = std::llround(std::ceil(seconds / deltaTime - 1e-4));
    for (long long i = 0; i < count; ++i)
        Step(deltaTime);
}

}
