#pragma once

#include "app/community/PlayersTable.h"
#include "app/community/UserData.h"
#include "engine/core/Result.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class ScrollView;
class Text;
class VirtualList;
}
namespace Core {
class Dialog;
}
namespace Model {
class TranslateData;
class UserItem;
}
class PlayersMessage;
struct PlayersFailure;

// The players page: loads the table, shows one row per player ordered by training time, asks an
// unregistered user to register, and adds likes to the user's own record. When the scroll view
// is a VirtualList only the rows in view exist; otherwise one row is made per player. A record
// that cannot be read is left out (and logged once); a table that cannot be read at all, or a
// like that cannot be stored, is told on the page's message.
class NetworkController : public Engine::Component {
public:
    // The rows go under its content.
    Engine::Ref<Engine::ScrollView> rect;
    // The row template, copied once per player; it lives outside the content.
    Engine::Ref<Model::UserItem> item;
    // The registration dialog (its object also carries the RegistrationUI).
    Engine::Ref<Core::Dialog> registration;
    // Why the table could not be read or a like not stored; hidden after a successful load.
    Engine::Ref<PlayersMessage> message;
    // The user's place in the table ("Your place: 121"), shown once known.
    Engine::Ref<Engine::Text> place;
    const Model::TranslateData* placeText = nullptr;
    // The rows of the last successful load; empty with a VirtualList, whose rows come and go.
    std::vector<Engine::Ref<Model::UserItem>> users;

    // Opens the registration when no name is registered, and loads the list in any case.
    void UpdateList();
    // Reads the first page of the table (the PAGE_SIZE players with the most training time) and
    // replaces the rows (an empty table leaves none); a failed read or an unreadable answer is
    // logged and told on the message, and the rows stay. Then finds the user's own place.
    void LoadList();
    // Reads the next page and adds its rows after the others; the VirtualList asks for it when
    // its last row comes into view. Nothing while a page is being read or the table has no more.
    void LoadMore();
    // The user's place in the whole table (1 for the most training time), once known.
    std::optional<std::size_t> OwnPlace() const { return ownPlace; }
    // Replaces every row, one per record in this order, each named by the record's key.
    void InitializationOfList(const std::vector<UserData>& data);
    // One more like on the user's own record. Presses are queued and sent together in one
    // conditional write (at most MAX_LIKES_PER_WRITE), retried while other devices change the
    // record meanwhile; the row shows the likes only once the database has acknowledged them.
    void SetLike();
    // Likes pressed and not yet acknowledged (queued or in the write under way).
    int PendingLikes() const { return queuedLikes + sendingLikes; }

    // The most likes one write adds to the record; more presses go in the next write.
    static constexpr int MAX_LIKES_PER_WRITE = 10;
    // The rows one read of the table adds.
    static constexpr std::size_t PAGE_SIZE = 50;

    // The table's text as records ordered by training time (PlayersTable::Parse).
    static Engine::Result<std::vector<UserData>> ParseTable(std::string_view text);

    static void Describe(Engine::Fields<NetworkController>& f);

private:
    void Show(std::vector<UserData> data);
    void ShowRows();
    // The place of the user's own record: from the rows when it is among them, else counted from
    // the players with at least its training time.
    void FindOwnPlace();
    void ShowOwnPlace(std::size_t at);
    void SendLikes();
    // Puts the likes and time of an acknowledged write into the player's row.
    void ShowAcknowledged(const UserData& record);
    void LogSkipped(const std::vector<PlayersTable::Skipped>& skipped);
    void Tell(const PlayersFailure& failure);
    // What a failed page read begun as `load` does, unless a later load has begun since.
    static std::function<void(const PlayersFailure&)> PageFailed(Engine::Ref<NetworkController> self, int load);
    void BindRow(Model::UserItem& row, std::size_t index) const;
    // The row of the player at `index` while it exists.
    Model::UserItem* RowOf(std::size_t index) const;
    Engine::VirtualList* List() const;

    // The players of the last successful load in the order of the rows, with each one's avatar
    // colour, drawn once per load as the rows were made.
    std::vector<UserData> records;
    std::vector<Engine::Color> colors;
    // Presses waiting for the next write, and those in the write under way.
    int queuedLikes = 0;
    int sendingLikes = 0;
    // Keys of unreadable records already logged: a table reloaded often logs each once.
    std::set<std::string> loggedKeys;
    // The names of the rows, a page being read, no more pages, and which load a page's answer
    // belongs to (a reload leaves the answers of earlier loads unused).
    std::set<std::string> shownNames;
    bool loadingPage = false;
    bool lastPage = false;
    int generation = 0;
    std::optional<std::size_t> ownPlace;
};
