/*
 * Runs the headless demo on content folders made for the test and checks its exit code, printed
 * lines and screenshot files. One test gives it a page whose Start button changes a label, so a
 * full run goes from loading through a press to the saved pictures. The other gives it a folder
 * with no scene.
 */
#include "SdlTestSupport.h"

#include "engine/backend/sdl/HeadlessDemo.h"

#include <fstream>
#include <sstream>

using namespace Engine;

namespace {

void WriteScene(const std::filesystem::path& content, const std::string& json)
{
    std::filesystem::create_directories(content / "scenes");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // demo reads it.
    std::ofstream(content / "scenes" / "main.json") << json;
}

}

TEST(HeadlessDemoTest, PressesStartPrintsLabelChangesAndSavesScreenshots)
{
    // The component names in the scene JSON can only be resolved once the engine's types are
    // registered.
    RegisterEngineTypes();
    SdlTest::TempFolder folder;
    WriteScene(folder.Path() / "content", R"({ "objects": [ { "name": "Canvas", "components": { "Image": { "color": "#0f1a2e" } }, "children": [
        { "name": "Status", "rect": { "size": [900, 120] }, "components": { "Text": { "text": "Ready" } } },
        { "name": "Start", "rect": { "anchor": [0.5, 1], "pos": [0, -300], "size": [200, 200] },
          "components": { "Image": { "shape": "Circle", "icon": "Play" },
                          "Button": { "onClick": [ { "target": "/Canvas/Status", "call": "SetText", "args": ["Вдох"] } ] } } } ] } ] })");
    std::ostringstream out;
    Sdl::HeadlessDemo demo(folder.Path() / "content", folder.Path() / "data", out);
    EXPECT_EQ(demo.Run(), 0);
    std::string printed = out.str();
    EXPECT_NE(printed.find("Canvas/Status: Ready"), std::string::npos) << printed;
    EXPECT_NE(printed.find("pressed Canvas/Start"), std::string::npos) << printed;
    // The label changes only through the button's onClick entry in the JSON, so this line shows
    // that the press ran the handler and that the change was noticed.
    EXPECT_NE(printed.find("Canvas/Status: Вдох"), std::string::npos) << printed;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "data" / "demo-1-start.png"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "data" / "demo-2-after-start.png"));
}

TEST(HeadlessDemoTest, AMissingSceneIsReportedWithExitCodeTwo)
{
    SdlTest::TempFolder folder;
    std::ostringstream out;
    Sdl::HeadlessDemo demo(folder.Path() / "nothing-here", folder.Path() / "data", out);
    EXPECT_EQ(demo.Run(), 2);
    // The output must name the file that could not be loaded, not just fail.
    EXPECT_NE(out.str().find("main.json"), std::string::npos) << out.str();
}
