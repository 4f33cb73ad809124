#pragma once

#include "app/community/CommunityModule.h"
#include "app/community/NetworkController.h"
#include "app/community/UserData.h"
#include "app/community/UserItem.h"
#include "app/i18n/I18nModule.h"
#include "app/shell/ShellModule.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/HttpClient.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

// The players page built in code as the scene has it (a scroll view over a vertical layout and
// the row template beside it), run by the application's frame loop.
struct PlayersPage {
    static constexpr int PLAYERS = 10'000;

    Engine::Scene scene;
    Engine::FrameLoop loop { scene };
    NetworkController* list = nullptr;
    Engine::ScrollView* scroll = nullptr;

    // The players' names of TableText: player0, player1, ...
    static std::string LatinName(int i) { return "player" + std::to_string(i); }

    // A table of PLAYERS records as the server sends it, in insertion order, named by `nameOf`.
    static std::string TableText(std::string (*nameOf)(int) = LatinName)
    {
        // Written member by member: an order-keeping JSON object looks every key up linearly.
        std::string text = "{";
        for (int i = 0; i < PLAYERS; ++i) {
            UserData record(nameOf(i));
            record.likes = i % 50;
            record.time = float((i * 7919) % 100000);
            if (i > 0)
                text += ',';
            text += nlohmann::json(record.name).dump() + ":" + record.ToJson().dump();
        }
        return text + "}";
    }

    PlayersPage()
    {
        static bool registered = [] {
            Engine::RegisterEngineTypes();
            I18nModule::RegisterTypes();
            ShellModule::RegisterTypes();
            CommunityModule::RegisterTypes();
            return true;
        }();
        (void)registered;
        auto& page = scene.CreateObject("PlayersPage");
        list = &page.AddComponent<NetworkController>();
        scroll = &page.AddChild("Scroll").AddComponent<Engine::ScrollView>();
        auto& content = scroll->Object().AddChild("Players");
        content.transform.anchorMax = { 1, 0 };
        auto& layout = content.AddComponent<Engine::VerticalLayoutGroup>();
        layout.spacing = 20;
        layout.fitContent = true;
        scroll->content = &content.transform;
        list->rect = scroll;
        auto& row = page.AddChild("Row");
        row.SetTemplate(true);
        row.transform.offsetMax = { 0, 170 };
        row.transform.anchorMax = { 1, 0 };
        row.AddComponent<Engine::Image>();
        auto& item = row.AddComponent<Model::UserItem>();
        auto& initials = row.AddChild("Initials");
        initials.transform.Place({ 0, 0.5f }, { 35, 0 }, { 110, 110 });
        item.mainCircle = &initials.AddComponent<Engine::Image>();
        item.mainTextLogo = &initials.AddComponent<Engine::Text>();
        item.fullUserName = &row.AddChild("Name").AddComponent<Engine::Text>();
        item.descriptionText = &row.AddChild("Description").AddComponent<Engine::RichText>();
        list->item = &item;
        loop.Step(0.016f);
    }

    // Runs frames until no request is pending, as the page does while it waits.
    void Settle()
    {
        using namespace std::chrono_literals;
        auto& http = Engine::HttpClient::Shared();
        while (http.PendingCount() > 0) {
            http.WaitForCompletion(5ms);
            loop.Step(0.016f);
        }
    }
};
