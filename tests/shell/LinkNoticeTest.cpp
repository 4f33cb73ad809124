// The settings' links say on screen and in the log when nothing can open them.
#include "app/shell/Application.h"
#include "app/shell/GameADWController.h"
#include "app/shell/ShellModule.h"
#include "engine/core/Result.h"
#include "engine/services/Device.h"
#include "tests/shell/ShellTestScene.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Both components point at the same notice, which starts inactive, so either of them can show it
// or take it away.
class LinkNoticeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Core::AppSettings settings;
        settings.supportEmail = "support@kelvara.app";
        settings.storeUrl = "https://kelvara.app/apps/companion";
        // Set before the scene is loaded, and before the test reads the expected links from these
        // settings.
        ShellModule::SetUp(std::make_shared<const Core::AppSettings>(settings));
        test.Load(R"({"name": "Root", "children": [
            {"name": "App", "components": {"Application": {"linkNotice": "../Settings/LinkNotice"}}},
            {"name": "Settings", "components": {"GameADWController": {"linkNotice": "LinkNotice"}},
             "children": [{"name": "LinkNotice", "active": false, "components": {"Text": {"text": "Nothing can open the link"}}}]}]})");
    }
    void TearDown() override
    {
        // The opener and the settings are static, so both are put back for the tests that follow.
        Engine::Device::SetURLOpener({});
        ShellModule::SetUp(nullptr);
    }

    // An opener as a machine without xdg-open has: starting it fails.
    static void NothingOpens()
    {
        // The message given here must reappear in the log line of the caller.
        Engine::Device::SetURLOpener([](const std::string&) -> Engine::Result<void> {
            return Engine::MakeError("cannot start xdg-open: No such file or directory");
        });
    }
    bool NoticeShown() { return (*test.scene.Find("Root/Settings/LinkNotice"))->ActiveSelf(); }

    StoreTest::StoreSandbox sandbox;
    ShellTestScene test;
};

TEST_F(LinkNoticeTest, ALinkThatNothingOpensShowsTheNoticeAndLogsWhyUntilALinkOpens)
{
    struct Case {
        const char* caller;
        std::function<void()> press;
        std::string link;
    };
    // The links are computed while the array is built; the presses run later, inside the loop.
    const Case cases[] = {
        { "Application::SendEmail()", [&] { test.Get<Core::Application>("Root/App").SendEmail(); }, Core::Application::EmailLink() },
        { "GameADWController::OpenUrl()", [&] { test.Get<Controller::GameADWController>("Root/Settings").OpenUrl(); }, ShellModule::Settings().storeUrl },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caller);
        // Holds for the second case too, because the first one ends with a link that opens and
        // hides the notice.
        ASSERT_FALSE(NoticeShown());
        // Drops the lines of the previous case, so the count of one belongs to this press.
        sandbox.ClearLines();
        NothingOpens();
        c.press();
        EXPECT_TRUE(NoticeShown());
        auto lines = sandbox.LinesContaining(std::string(c.caller) + ": the link could not be opened: cannot start xdg-open");
        EXPECT_EQ(lines.size(), 1u);

        // The same press now succeeds, which must both pass on the right link and hide the notice.
        Engine::Device::SetURLOpener(&Engine::Device::RecordOnly);
        c.press();
        EXPECT_EQ(Engine::Device::LastOpenedURL(), c.link);
        EXPECT_FALSE(NoticeShown()) << "an opened link takes the notice away";
    }
}

}
