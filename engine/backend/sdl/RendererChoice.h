#pragma once

#include "engine/core/Result.h"

#include <string>
#include <string_view>

namespace Engine::Sdl {

// Which of SDL's renderers a window draws with: the GPU's, or SDL's software renderer, which
// draws only what changed. An OpenGL that rasterises on the CPU (llvmpipe, softpipe, swrast)
// draws the same pixels at many times the cost of the software renderer, so the GPU is chosen
// only when there is a real one. Pure: the window gathers what SDL says and this decides.
enum class RendererPreference { Auto,
    Software,
    Gpu };

// "auto", "software" or "gpu"; `source` names the option or setting in the message.
Result<RendererPreference> ParseRendererPreference(std::string_view text, std::string_view source);

struct RendererFacts {
    // SDL's video driver: "x11", "wayland", "offscreen", "dummy", ...
    std::string videoDriver;
    // The accelerated renderer SDL made ("opengl", "opengles2"; empty: none could be made).
    std::string acceleratedName;
    // GL_RENDERER of its context, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)" (empty: unknown).
    std::string glRenderer;
    // The accelerated renderer's flags say it is software.
    bool acceleratedIsSoftware = false;
    // A GPU device exists (/dev/dri/card* or renderD*). Without one, an X11 or Wayland OpenGL
    // can only be a software rasteriser.
    bool gpuDevice = true;
};

struct RendererDecision {
    bool software = true;
    // For the window's log line, e.g. "the OpenGL renderer is llvmpipe, a software rasteriser".
    std::string why;
};

// Whether the accelerated renderer needs to be made to decide (its name and GL_RENDERER filled
// in): not when the answer is known without it, since a software OpenGL loaded only to be looked
// at stays in memory (some 70 MB with LLVM).
bool NeedsAcceleratedLook(const RendererFacts& facts, RendererPreference preference);

RendererDecision ChooseRenderer(const RendererFacts& facts, RendererPreference preference);

// llvmpipe, softpipe, swrast (and SwiftShader), compared without case.
bool IsSoftwareRasteriser(std::string_view glRenderer);

}
