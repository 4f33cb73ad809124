/*
 * Checks the choice between the accelerated and the software renderer as plain functions over
 * given facts, so no window or GPU is needed. ChooseRenderer gives the decision with a reason in
 * words, NeedsAcceleratedLook says whether an accelerated renderer has to be made before deciding,
 * and ParseRendererPreference reads the user's setting. The first two are driven by tables of
 * cases.
 */
#include "engine/backend/sdl/RendererChoice.h"

#include <gtest/gtest.h>

using namespace Engine::Sdl;

TEST(RendererChoiceTest, TheGpuOnlyWhenThereIsOneUnlessTheUserSaysOtherwise)
{
    using enum RendererPreference;
    struct Case {
        const char* what;
        // In order: the video driver, the renderer's name, the name GL reports, whether the
        // renderer is flagged as software, and whether a GPU device was found. Empty names stand
        // for a renderer that could not be made or was not looked at.
        RendererFacts facts;
        // Auto goes by the facts. Software and Gpu override them, except that Gpu still ends in
        // software when there is no accelerated renderer to use.
        RendererPreference preference;
        bool software;
        // A part of the reason, so the rest of the wording may change without breaking the case.
        const char* whyContains;
    } cases[] = {
        { "a real GPU", { "x11", "opengl", "Mesa Intel(R) UHD Graphics 620", false, true }, Auto, false, "GPU (Mesa Intel" },
        { "llvmpipe", { "x11", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", false, true }, Auto, true, "llvmpipe" },
        { "softpipe, in capitals", { "wayland", "opengles2", "SOFTPIPE", false, true }, Auto, true, "software rasteriser" },
        { "swrast", { "x11", "opengl", "Software Rasterizer (swrast)", false, true }, Auto, true, "software rasteriser" },
        { "offscreen", { "offscreen", "", "", false, true }, Auto, true, "offscreen video driver" },
        { "dummy", { "dummy", "opengl", "Radeon", false, true }, Auto, true, "dummy video driver" },
        { "no accelerated renderer", { "x11", "", "", false, true }, Auto, true, "no accelerated renderer" },
        { "no GPU device under X11", { "x11", "", "", false, false }, Auto, true, "no GPU" },
        { "no GPU device under Wayland", { "wayland", "", "", false, false }, Auto, true, "no GPU" },
        { "the accelerated one flagged software", { "x11", "software", "", true, true }, Auto, true, "itself software" },
        { "a GPU renderer without GL", { "windows", "direct3d11", "", false, true }, Auto, false, "GPU (direct3d11)" },
        { "software over a GPU", { "x11", "opengl", "Radeon RX 580", false, true }, Software, true, "asked for" },
        { "gpu over llvmpipe", { "x11", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", false, true }, Gpu, false, "asked for" },
        { "gpu without a GPU device", { "x11", "opengl", "llvmpipe", false, false }, Gpu, false, "asked for" },
        { "gpu where none can be made", { "x11", "", "", false, true }, Gpu, true, "no accelerated renderer" },
    };
    for (auto& c : cases) {
        auto decision = ChooseRenderer(c.facts, c.preference);
        EXPECT_EQ(decision.software, c.software) << c.what;
        EXPECT_NE(decision.why.find(c.whyContains), std::string::npos) << c.what << ": " << decision.why;
    }
}

TEST(RendererChoiceTest, TheAcceleratedRendererIsMadeOnlyWhenItsNameDecides)
{
    using enum RendererPreference;
    struct Case {
        const char* what;
        RendererFacts facts;
        RendererPreference preference;
        // True when an accelerated renderer must be made to learn its name. A missing device
        // settles the matter under X11 but not on Windows, where the flag is false even with a GPU
        // present.
        bool looks;
    } cases[] = {
        { "X11 with a GPU device", { "x11", "", "", false, true }, Auto, true },
        { "X11 without one", { "x11", "", "", false, false }, Auto, false },
        { "Windows has no /dev/dri", { "windows", "", "", false, false }, Auto, true },
        { "offscreen", { "offscreen", "", "", false, true }, Auto, false },
        { "dummy", { "dummy", "", "", false, true }, Auto, false },
        { "software asked for", { "x11", "", "", false, true }, Software, false },
        { "gpu asked for without a device", { "x11", "", "", false, false }, Gpu, true },
    };
    for (auto& c : cases)
        EXPECT_EQ(NeedsAcceleratedLook(c.facts, c.preference), c.looks) << c.what;
}

TEST(RendererChoiceTest, PreferencesAreReadExactlyAndAWrongOneIsNamed)
{
    EXPECT_EQ(*ParseRendererPreference("auto", "--renderer"), RendererPreference::Auto);
    EXPECT_EQ(*ParseRendererPreference("software", "--renderer"), RendererPreference::Software);
    EXPECT_EQ(*ParseRendererPreference("gpu", "--renderer"), RendererPreference::Gpu);
    // Matching is exact: an empty value, capitals, another word and a trailing space are each
    // refused.
    for (const char* wrong : { "", "GPU", "opengl", "software " }) {
        auto parsed = ParseRendererPreference(wrong, "the renderer setting");
        ASSERT_FALSE(parsed) << wrong;
        // The second argument is what the message calls the setting, so users read the name of the
        // place where they set the value.
        EXPECT_NE(parsed.GetError().message.find("the renderer setting must be auto, software or gpu"), std::string::npos);
    }
}
