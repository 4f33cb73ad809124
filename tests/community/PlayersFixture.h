/*
 * Gives a test a working scene, drives it frame by frame and reads back what a user would see. A
 * test acts on the page or the dialog, calls Settle so that the requests finish and their
 * callbacks run inside scene steps, then checks rows, messages and the profile name. The HTTP
 * client and the community module's address outlive a single test, so the destructor resets both.
 * The constructor sets no server address; a derived fixture passes its own to
 * CommunityModule::SetUp.
 */
#pragma once

#include "app/community/CommunityModule.h"
#include "app/community/DatabaseManager.h"
#include "app/community/NetworkController.h"
#include "app/community/PlayersMessage.h"
#include "app/community/RegistrationUI.h"
#include "app/community/UserItem.h"
#include "app/i18n/I18nModule.h"
#include "app/i18n/TranslateData.h"
#include "app/shell/Dialog.h"
#include "app/shell/ShellModule.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/HttpClient.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace CommunityTest {

using namespace std::chrono_literals;

// A players page and a registration dialog built in code over a fresh data directory, with the
// shared HTTP client pointed at `DatabaseManager::data`.
class PlayersFixture : public ::testing::Test {
protected:
    // Declared before the scene, so it is constructed first and destroyed after it.
    StoreTest::StoreSandbox sandbox;
    Engine::Scene scene;
    // These pointers own nothing: the constructor aims them at objects and components in the
    // scene, so they are good only while the scene lives.
    NetworkController* list = nullptr;
    RegistrationUI* registration = nullptr;
    Core::Dialog* dialog = nullptr;
    Engine::SceneObject* content = nullptr;
    // The texts of the failure messages, the same in both languages: "unreachable", "error",
    // "refused".
    Model::TranslateData unreachable = Text("unreachable"), answeredError = Text("error"), refused = Text("refused");

    PlayersFixture()
    {
        // googletest builds a new fixture for each test, but a function-local static is
        // initialized once, so the types are registered once per process.
        static bool registered = [] {
            Engine::RegisterEngineTypes();
            I18nModule::RegisterTypes();
            ShellModule::RegisterTypes();
            CommunityModule::RegisterTypes();
            return true;
        }();
        (void)registered;
        Engine::HttpClient::Shared().SetSettings(Settings());
        // As the frame loop does: the shared client delivers its results once per frame.
        scene.AddFrameService([](float) { Engine::HttpClient::Shared().Poll(); });

        auto& page = scene.CreateObject("PlayersPage");
        list = &page.AddComponent<NetworkController>();
        auto& scroll = page.AddChild("Scroll").AddComponent<Engine::ScrollView>();
        content = &scroll.Object().AddChild("Players");
        scroll.content = &content->transform;
        list->rect = &scroll;

        // The template row hangs under the page and not under `content`, so RowNames never counts
        // it.
        auto& row = page.AddChild("Row");
        row.SetTemplate(true);
        auto& item = row.AddComponent<Model::UserItem>();
        item.mainCircle = &row.AddChild("Circle").AddComponent<Engine::Image>();
        item.mainTextLogo = &row.AddChild("Initials").AddComponent<Engine::Text>();
        item.fullUserName = &row.AddChild("Name").AddComponent<Engine::Text>();
        item.descriptionText = &row.AddChild("Description").AddComponent<Engine::RichText>();
        list->item = &item;
        auto& message = page.AddChild("PlayersMessage");
        // Told reads this Text from the same object that carries the PlayersMessage, so both
        // components must sit together.
        message.AddComponent<Engine::Text>();
        list->message = &message.AddComponent<PlayersMessage>();
        Texts(*list->message);
        message.SetActive(false);

        auto& overlay = scene.CreateObject("Overlay");
        overlay.AddComponent<Engine::CanvasGroup>();
        auto& box = scene.CreateObject("Registration");
        box.AddComponent<Engine::CanvasGroup>();
        dialog = &box.AddComponent<Core::Dialog>();
        dialog->overlay = overlay.GetComponent<Engine::CanvasGroup>();
        registration = &box.AddComponent<RegistrationUI>();
        registration->nameValue = &box.AddChild("Name").AddComponent<Engine::InputField>();
        registration->validation = &box.AddChild("Validation").AddComponent<Engine::Text>();
        auto& error = box.AddChild("Error");
        error.AddComponent<Engine::Text>();
        registration->error = &error.AddComponent<PlayersMessage>();
        Texts(*registration->error);
        registration->loading = &box.AddChild("Loading").AddComponent<Engine::CanvasGroup>();
        // Validation, error and loading all start hidden, so a test that later finds one shown
        // knows its own actions caused it.
        registration->validation->Object().SetActive(false);
        registration->error->Object().SetActive(false);
        registration->LoadingStatus(false);
        list->registration = dialog;
        // Called by hand once the overlay is assigned and before the first frame runs.
        dialog->Awake();
        scene.Step(0.016f);
    }

    ~PlayersFixture() override
    {
        // Members still exist while this body runs, so requests are cancelled before the scene is
        // destroyed.
        Engine::HttpClient::Shared().CancelAll();
        Engine::HttpClient::Shared().SetSettings({});
        CommunityModule::SetUp({});
    }

    static Engine::HttpSettings Settings()
    {
        Engine::HttpSettings settings;
        settings.connectTimeout = 2000ms;
        settings.totalTimeout = 1500ms;
        settings.maxResponseBytes = 1024 * 1024;
        return settings;
    }

    static Model::TranslateData Text(const std::string& value)
    {
        Model::TranslateData data;
        data.values = { { Engine::SystemLanguage::English, value }, { Engine::SystemLanguage::Russian, value } };
        return data;
    }

    // Stores the addresses of the fixture's own fields, so the page's message and the dialog's
    // message share the same three texts.
    void Texts(PlayersMessage& message)
    {
        message.unreachable = &unreachable;
        message.answeredError = &answeredError;
        message.refused = &refused;
    }

    // The text a failure message shows, or "" while it is hidden.
    static std::string Told(const Engine::Ref<PlayersMessage>& message)
    {
        return message->IsShown() ? message->GetComponent<Engine::Text>()->text : std::string();
    }

    // Runs frames until no request is pending (requests that callbacks start included).
    void Settle()
    {
        auto& http = Engine::HttpClient::Shared();
        // The limit turns a request that never ends into a failed assertion instead of a hang:
        // 1000 waits of 10 ms come to about 10 s, plus the frames. The count is read again after
        // each step, because a callback run in that step may have started another request.
        for (int i = 0; i < 1000 && http.PendingCount() > 0; ++i) {
            http.WaitForCompletion(10ms);
            TimedStep();
        }
        // Runs even when nothing was pending, so every call advances the scene by at least one
        // frame.
        TimedStep();
        // A failed ASSERT returns from Settle only; the calling test goes on.
        ASSERT_EQ(http.PendingCount(), 0);
    }

    // The longest frame so far, for the record (speed goals live in bench/).
    std::chrono::steady_clock::duration slowestFrame {};
    void TimedStep()
    {
        auto start = std::chrono::steady_clock::now();
        scene.Step(0.016f);
        slowestFrame = std::max(slowestFrame, std::chrono::steady_clock::now() - start);
    }

    // Takes the text as typed and returns once the outcome is in: "  New Player " ends up stored
    // as "newplayer".
    void Register(const std::string& typed)
    {
        registration->nameValue->SetText(typed);
        registration->Registration();
        Settle();
    }

    // Keeps the order of the children, so tests can check sorting as well as presence.
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (auto& child : content->Children()) {
            // A row marked for destruction can still be among the children, and counting it would
            // mix old rows with new ones.
            if (!child->IsDestroyRequested())
                names.push_back(child->name);
        }
        return names;
    }

    bool Visible(const Engine::Ref<Engine::Text>& label) const { return label->Object().ActiveSelf(); }
    bool Visible(const Engine::Ref<PlayersMessage>& message) const { return message->IsShown(); }
    // Alpha is a fraction, so a cut-off decides: exactly 0.5 counts as hidden.
    bool LoadingShown() const { return registration->loading->alpha > 0.5f; }
    // Returns a reference into the shared model, not a copy, so a kept result follows later
    // changes; it is empty while the profile has no name.
    const std::optional<std::string>& ProfileName() const { return Controller::Save::SaveUserController::Model->name; }
};

}
