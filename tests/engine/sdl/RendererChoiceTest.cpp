#include "engine/backend/sdl/RendererChoice.h"

#include <gtest/gtest.h>

using namespace Engine::Sdl;

TEST(RendererChoiceTest, TheGpuOnlyWhenThereIsOneUnlessTheUserSaysOtherwise)
{
    using enum RendererPreference;
    struct Case {
        const char* what;
        RendererFacts facts;
        RendererPreference preference;
        bool software;
        const char* whyContains;
    } cases[] = {
        { "a real GPU", { "x11", "opengl", "Mesa Intel(R) UHD Graphics 620", false }, Auto, false, "GPU (Mesa Intel" },
        { "llvmpipe", { "x11", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", false }, Auto, true, "llvmpipe" },
        { "softpipe, in capitals", { "wayland", "opengles2", "SOFTPIPE", false }, Auto, true, "software rasteriser" },
        { "swrast", { "x11", "opengl", "Software Rasterizer (swrast)", false }, Auto, true, "software rasteriser" },
        { "offscreen", { "offscreen", "", "", false }, Auto, true, "offscreen video driver" },
        { "dummy", { "dummy", "opengl", "Radeon", false }, Auto, true, "dummy video driver" },
        { "no accelerated renderer", { "x11", "", "", false }, Auto, true, "no accelerated renderer" },
        { "the accelerated one flagged software", { "x11", "software", "", true }, Auto, true, "itself software" },
        { "a GPU renderer without GL", { "windows", "direct3d11", "", false }, Auto, false, "GPU (direct3d11)" },
        { "software over a GPU", { "x11", "opengl", "Radeon RX 580", false }, Software, true, "asked for" },
        { "gpu over llvmpipe", { "x11", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", false }, Gpu, false, "asked for" },
        { "gpu where none can be made", { "x11", "", "", false }, Gpu, true, "no accelerated renderer" },
    };
    for (auto& c : cases) {
        auto decision = ChooseRenderer(c.facts, c.preference);
        EXPECT_EQ(decision.software, c.software) << c.what;
        EXPECT_NE(decision.why.find(c.whyContains), std::string::npos) << c.what << ": " << decision.why;
    }
}

TEST(RendererChoiceTest, PreferencesAreReadExactlyAndAWrongOneIsNamed)
{
    EXPECT_EQ(*ParseRendererPreference("auto", "--renderer"), RendererPreference::Auto);
    EXPECT_EQ(*ParseRendererPreference("software", "--renderer"), RendererPreference::Software);
    EXPECT_EQ(*ParseRendererPreference("gpu", "--renderer"), RendererPreference::Gpu);
    for (const char* wrong : { "", "GPU", "opengl", "software " }) {
        auto parsed = ParseRendererPreference(wrong, "the renderer setting");
        ASSERT_FALSE(parsed) << wrong;
        EXPECT_NE(parsed.GetError().message.find("the renderer setting must be auto, software or gpu"), std::string::npos);
    }
}
