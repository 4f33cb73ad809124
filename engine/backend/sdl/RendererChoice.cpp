/*
 * Decides between software and accelerated rendering from a preference and facts the caller has
 * gathered, and gives the reason in words. It makes no SDL calls itself. NeedsAcceleratedLook
 * tells whether the facts about an accelerated renderer matter at all, and ChooseRenderer then
 * makes the decision.
 */
#include "engine/backend/sdl/RendererChoice.h"

#include <algorithm>
#include <cctype>

namespace Engine::Sdl {

// The match is exact and case-sensitive; the source names the setting in the error message.
Result<RendererPreference> ParseRendererPreference(std::string_view text, std::string_view source)
{
    if (text == "auto")
        return RendererPreference::Auto;
    if (text == "software")
        return RendererPreference::Software;
    if (text == "gpu")
        return RendererPreference::Gpu;
    return MakeError(std::string(source) + " must be auto, software or gpu, got '" + std::string(text) + "'");
}

bool IsSoftwareRasteriser(std::string_view glRenderer)
{
    std::string lower(glRenderer);
    // The unsigned char parameter matters, since tolower is undefined for negative values other
    // than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (std::string_view name : { "llvmpipe", "softpipe", "swrast", "swiftshader" })
        if (lower.find(name) != std::string::npos)
            return true;
    return false;
}

namespace {

bool DrawsNowhere(std::string_view driver) { return driver == "offscreen" || driver == "dummy"; }

// Linux's desktop drivers, whose GPUs show as /dev/dri devices.
bool HasDriDevices(std::string_view driver) { return driver == "x11" || driver == "wayland" || driver == "KMSDRM"; }

}

bool NeedsAcceleratedLook(const RendererFacts& facts, RendererPreference preference)
{
    if (preference != RendererPreference::Auto)
        return preference == RendererPreference::Gpu;
    // Repeats the driver and device tests of ChooseRenderer, so the two must change together:
    // where either already settles on software, there is no accelerated renderer to look at.
    return !DrawsNowhere(facts.videoDriver) && !(HasDriDevices(facts.videoDriver) && !facts.gpuDevice);
}

RendererDecision ChooseRenderer(const RendererFacts& facts, RendererPreference preference)
{
    if (preference == RendererPreference::Software)
        return { true, "software was asked for" };
    // An explicit request skips the checks for software rasterisers below; only a missing
    // accelerated renderer overrules it.
    if (preference == RendererPreference::Gpu) {
        if (facts.acceleratedName.empty())
            return { true, "the GPU was asked for, but no accelerated renderer could be made" };
        return { false, "the GPU was asked for" };
    }
    // The checks run from the environment to the renderer's details, and the first match supplies
    // the reason. On x11 with a GPU device, a GL name containing "llvmpipe" passes the first four
    // and is caught by the last.
    if (DrawsNowhere(facts.videoDriver))
        return { true, "the " + facts.videoDriver + " video driver shows nothing on a screen" };
    if (HasDriDevices(facts.videoDriver) && !facts.gpuDevice)
        return { true, "there is no GPU (no device in /dev/dri)" };
    if (facts.acceleratedName.empty())
        return { true, "no accelerated renderer could be made" };
    if (facts.acceleratedIsSoftware)
        return { true, "the " + facts.acceleratedName + " renderer is itself software" };
    if (IsSoftwareRasteriser(facts.glRenderer))
        return { true, "the OpenGL renderer is " + facts.glRenderer + ", a software rasteriser" };
    std::string gpu = facts.glRenderer.empty() ? facts.acceleratedName : facts.glRenderer;
    return { false, "there is a GPU (" + gpu + ")" };
}

}
