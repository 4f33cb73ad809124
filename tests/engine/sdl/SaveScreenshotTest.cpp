/*
 * Saves a page as PNG files and checks that the result is repeatable, has the canvas size and
 * reports a failed write. Scenes are drawn without a test window being set up, and the files are
 * read back both as raw bytes and through SDL_image.
 */
#include "SdlTestSupport.h"

#include "engine/backend/sdl/SdlFrontEnd.h"

#include <SDL_image.h>

#include <fstream>
#include <iterator>
#include <vector>

using namespace Engine;

namespace {

std::vector<char> ReadAll(const std::filesystem::path& file)
{
    // Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened yields
    // an empty vector, which the size check in the test catches.
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

const char* PAGE = R"({ "name": "Page", "components": { "Image": { "color": "#0f1a2e" } }, "children": [
    { "name": "Ring", "rect": { "size": [400, 400] }, "components": { "Image": { "shape": "Ring", "fillMethod": "Radial360", "fillAmount": 0.4, "color": "#5ec8d8" } } },
    { "name": "Caption", "rect": { "anchor": [0.5, 0], "pos": [0, 200], "size": [900, 120] }, "components": { "Text": { "text": "Вдох", "fontSize": 90, "bold": true } } } ] })";

}

TEST(SaveScreenshotTest, WritesTheSameCanvasSizedPngEveryTime)
{
    SdlTest::TempFolder folder;
    Scene scene;
    SdlTest::Load(scene, PAGE);
    // Nothing creates the folder "a" beforehand, so saving has to make missing parent folders
    // itself.
    auto first = folder.Path() / "a" / "first.png";
    auto second = folder.Path() / "second.png";
    ASSERT_TRUE(Sdl::SaveScreenshot(scene, first));
    ASSERT_TRUE(Sdl::SaveScreenshot(scene, second));

    auto bytes = ReadAll(first);
    ASSERT_GT(bytes.size(), 8u);
    // A PNG file starts with one non-text byte followed by the letters "PNG", hence the offset of
    // 1.
    EXPECT_EQ(std::string(bytes.data() + 1, 3), "PNG");
    // Byte equality means the encoded file may not hold anything that varies between saves, such
    // as a time.
    EXPECT_EQ(bytes, ReadAll(second));

    SDL_Surface* image = IMG_Load(first.string().c_str());
    ASSERT_NE(image, nullptr) << IMG_GetError();
    EXPECT_EQ(image->w, 1080);
    EXPECT_EQ(image->h, 1920);
    SDL_FreeSurface(image);
}

TEST(SaveScreenshotTest, FailsWithAMessageWhenTheFileCannotBeWritten)
{
    SdlTest::TempFolder folder;
    Scene scene;
    SdlTest::Load(scene, PAGE);
    // A regular file takes the place of the parent folder, so nothing can be created beneath it
    // and the save has to fail.
    std::ofstream(folder.Path() / "file") << "x";
    auto saved = Sdl::SaveScreenshot(scene, folder.Path() / "file" / "shot.png");
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.GetError().message.find("shot.png"), std::string::npos) << saved.GetError().message;
}
