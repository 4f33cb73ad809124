/*
 * Drives the players page through asynchronous reads: a load fetches the first page, replaces the
 * rows and then looks for the user's own place, while reaching the end of the list appends further
 * pages. A load counter ties each answer to the load that asked for it, so answers from before a
 * reload are dropped. Records, colours and rows share one index, which binding and row lookup rely
 * on. Likes run beside this as a queue with one write under way at a time, whose result goes back
 * into the record and its row.
 */
#include "app/community/NetworkController.h"

#include "app/community/DatabaseManager.h"
#include "app/community/PlayersClient.h"
#include "app/community/PlayersMessage.h"
#include "app/community/PlayersTable.h"
#include "app/community/UserItem.h"
#include "app/i18n/TranslateData.h"
#include "app/shell/Dialog.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/VirtualList.h"

#include <algorithm>
#include <utility>

using Controller::Save::SaveUserController;

namespace {

// Whether a page's answer of `members` to a query for `limit` was the table's last. A server
// that kept to the query answers at most `limit` (fewer only at the end, bad records counted
// among them); more is the whole table, from which the page took what was left.
bool LastPage(std::size_t members, std::size_t limit, std::size_t taken)
{
    // For a limit of 50, an answer of 49 is the end, while 50 may have more behind it. An answer
    // of 120 is the whole table, and then only a page of fewer than 50 taken rows is the last.
    return members > limit ? taken < NetworkController::PAGE_SIZE : members < limit;
}

}

void NetworkController::Describe(Engine::Fields<NetworkController>& f)
{
    f.Field("rect", &NetworkController::rect)
        .Field("item", &NetworkController::item)
        .Field("registration", &NetworkController::registration)
        .Field("message", &NetworkController::message)
        .Field("place", &NetworkController::place)
        .Field("placeText", &NetworkController::placeText)
        .Operation("UpdateList", &NetworkController::UpdateList)
        .Operation("LoadList", &NetworkController::LoadList)
        .Operation("SetLike", &NetworkController::SetLike);
}

void NetworkController::UpdateList()
{
    if (!SaveUserController::Model->name && registration)
        registration->Open();
    LoadList();
}

// Serves both page reads. The flag is cleared only for the current load, because after a reload it
// belongs to the newer read.
std::function<void(const PlayersFailure&)> NetworkController::PageFailed(Engine::Ref<NetworkController> self, int load)
{
    return [self, load](const PlayersFailure& failure) {
        if (!self || load != self->generation)
            return;
        self->loadingPage = false;
        self->Tell(failure);
    };
}

void NetworkController::LoadList()
{
    Engine::Ref<NetworkController> self(this);
    // Raising the counter makes the answers of all earlier reads stale, a LoadMore under way
    // included, so a reload need not wait for loadingPage to clear.
    int load = ++generation;
    loadingPage = true;
    PlayersClient::ReadPage(
        PAGE_SIZE, std::nullopt,
        [self, load](const std::string& text) {
            if (!self || load != self->generation)
                return;
            self->loadingPage = false;
            auto table = PlayersTable::Parse(text);
            // An unreadable answer returns before records, rows or lastPage are touched, so the
            // page keeps what it shows.
            if (!table)
                return self->Tell(PlayersFailure::Unreadable("GET", DatabaseManager::PlayersUrl(), table.GetError().message));
            self->LogSkipped(table->skipped);
            if (self->message)
                self->message->Hide();
            // Skipped records count as answered: 48 readable and 2 unreadable ones fill a page of
            // 50, so the table is not taken as finished.
            std::size_t members = table->records.size() + table->skipped.size();
            auto page = PlayersTable::Page(std::move(table->records), std::nullopt, {}, PAGE_SIZE);
            self->lastPage = LastPage(members, PAGE_SIZE, page.size());
            // loadingPage and lastPage are settled before the rows appear, so that a request for
            // more from the list finds them up to date. FindOwnPlace comes after, as it searches
            // the records that Show stores.
            self->Show(std::move(page));
            self->FindOwnPlace();
        },
        PageFailed(self, load));
}

void NetworkController::LoadMore()
{
    // Without records there is no lowest time to continue from.
    if (loadingPage || lastPage || records.empty())
        return;
    float lowest = records.back().time;
    // The rows level with the lowest come again in the answer, ahead of the new ones.
    auto level = std::size_t(std::count_if(records.begin(), records.end(), [lowest](const UserData& r) { return r.time == lowest; }));
    // If 3 of the rows share the lowest time, 53 are asked for: those 3 again and up to 50 new
    // ones.
    std::size_t limit = PAGE_SIZE + level;
    Engine::Ref<NetworkController> self(this);
    // The counter is read and not raised, since this page continues the current load.
    int load = generation;
    loadingPage = true;
    PlayersClient::ReadPage(
        limit, lowest,
        [self, load, lowest, limit](const std::string& text) {
            if (!self || load != self->generation)
                return;
            self->loadingPage = false;
            auto table = PlayersTable::Parse(text);
            if (!table)
                return self->Tell(PlayersFailure::Unreadable("GET", DatabaseManager::PlayersUrl(), table.GetError().message));
            self->LogSkipped(table->skipped);
            std::size_t members = table->records.size() + table->skipped.size();
            // The names already shown go along because the answer repeats the players level with
            // `lowest`.
            auto page = PlayersTable::Page(std::move(table->records), lowest, self->shownNames, PAGE_SIZE);
            self->lastPage = LastPage(members, limit, page.size());
            // Name, colour and record are added together to keep the indexes in step; without an
            // avatar circle colors stays empty, as in Show.
            for (auto& record : page) {
                self->shownNames.insert(record.name);
                if (self->item && self->item->mainCircle)
                    self->colors.push_back(Model::UserItem::AvatarColor());
                self->records.push_back(std::move(record));
            }
            if (!page.empty())
                self->ShowRows();
        },
        PageFailed(self, load));
}

void NetworkController::FindOwnPlace()
{
    const auto& name = SaveUserController::Model->name;
    if (!name || name->empty())
        return;
    // The rows are in order of place, so index 0 is place 1 and no request is needed.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].name == *name) {
            ShowOwnPlace(i + 1);
            return;
        }
    }
    Engine::Ref<NetworkController> self(this);
    int load = generation;
    auto failed = [](const PlayersFailure& failure) { Engine::Log::Warning("The own place in the players table is unknown: " + failure.message); };
    // A user outside the loaded rows takes two reads: the own record for its time, then everyone
    // with at least that time. No ETag is asked for, as nothing is written. If no record is stored
    // under the name, the search ends without a place.
    PlayersClient::ReadPlayer(
        *name, false,
        [self, load, failed](const PlayersClient::PlayerRead& read) {
            if (!self || load != self->generation || !read.record)
                return;
            float time = read.record->time;
            PlayersClient::ReadAtLeast(
                time,
                [self, load, time](const std::string& text) {
                    if (!self || load != self->generation)
                        return;
                    auto table = PlayersTable::Parse(text);
                    if (!table)
                        return;
                    // Players level with the user share the place after those ahead.
                    auto ahead = std::count_if(table->records.begin(), table->records.end(), [time](const UserData& r) { return r.time > time; });
                    // With times 90, 80, 70 and 70, a user at 70 has two players ahead and gets
                    // place 3. The user's own record is in the answer too, but is not above its
                    // own time.
                    self->ShowOwnPlace(std::size_t(ahead) + 1);
                },
                failed);
        },
        failed);
}

void NetworkController::ShowOwnPlace(std::size_t at)
{
    // Kept even when there is no text to show it on, because OwnPlace reports it.
    ownPlace = at;
    if (!place)
        return;
    std::string label = placeText ? placeText->Value().value_or(std::string()) : std::string();
    place->SetText(label + " " + std::to_string(at));
    place->Object().SetActive(true);
}

void NetworkController::Tell(const PlayersFailure& failure)
{
    Engine::Log::Error("The players table cannot be read: " + failure.message);
    if (message)
        message->Show(failure.kind);
}

void NetworkController::LogSkipped(const std::vector<PlayersTable::Skipped>& skipped)
{
    for (auto& member : skipped) {
        // The insert both tests and remembers the key: its second value is true only for a key not
        // seen before.
        if (loggedKeys.insert(member.key).second)
            Engine::Log::Warning("The players table's record \"" + member.key + "\" is left out: " + member.reason);
    }
}

// Returns the readable records only; the skipped ones are dropped here without being logged.
Engine::Result<std::vector<UserData>> NetworkController::ParseTable(std::string_view text)
{
    auto table = PlayersTable::Parse(text);
    if (!table)
        return table.GetError();
    return std::move(table->records);
}

// Null for a plain scroll view and for an unset rect. The other methods choose by this result
// between rows made on demand and one object per player.
Engine::VirtualList* NetworkController::List() const { return dynamic_cast<Engine::VirtualList*>(rect.get()); }

void NetworkController::InitializationOfList(const std::vector<UserData>& data) { Show(data); }

void NetworkController::Show(std::vector<UserData> data)
{
    // Besides dropping references to rows about to be destroyed, this makes ShowRows start again
    // from index 0.
    users.clear();
    if (!rect || !rect->content || !item)
        return;
    records = std::move(data);
    shownNames.clear();
    for (auto& record : records)
        shownNames.insert(record.name);
    colors.clear();
    // Drawn in the order the rows were always made, one colour per player, whether or not the
    // player's row ever comes into view.
    if (item->mainCircle) {
        colors.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            colors.push_back(Model::UserItem::AvatarColor());
    }
    // Only a plain scroll view is emptied by hand. The template survives this because it is kept
    // outside the content.
    if (!List()) {
        Engine::SceneObject& content = *rect->content->Owner();
        for (auto& child : content.Children())
            content.GetScene().Destroy(*child);
    }
    ShowRows();
}

void NetworkController::ShowRows()
{
    if (!rect || !rect->content || !item)
        return;
    if (auto* list = List()) {
        Engine::Ref<NetworkController> self(this);
        // The callbacks stay with the list, so they hold a Ref and test it before use. They look
        // into records when called, not when set.
        list->reachedEnd = [self] {
            if (self)
                self->LoadMore();
        };
        list->Show({ &item->Object(), records.size(), [self](std::size_t index) { return self ? self->records[index].name : std::string(); },
            [self](Engine::SceneObject& row, std::size_t index) {
                if (auto* user = row.GetComponent<Model::UserItem>(); user && self)
                    self->BindRow(*user, index);
            },
            {} });
        return;
    }
    Engine::SceneObject& content = *rect->content->Owner();
    Engine::Scene& scene = content.GetScene();
    // Continues after the rows that exist: following Show that is from 0, and with 50 rows and 80
    // records it makes 50 to 79.
    for (std::size_t i = users.size(); i < records.size(); ++i) {
        Model::UserItem& row = scene.Instantiate(*item, content);
        row.Object().name = records[i].name;
        row.Object().SetActive(true);
        BindRow(row, i);
        users.emplace_back(row);
    }
}

void NetworkController::BindRow(Model::UserItem& row, std::size_t index) const
{
    // colors is empty when the template has no avatar circle, and the row is then bound without a
    // colour.
    row.Bind(records[index], index < colors.size() ? std::optional<Engine::Color>(colors[index]) : std::nullopt);
}

// Null is a normal result even for a valid index, as a virtual row may not exist at the moment;
// callers have to test it.
Model::UserItem* NetworkController::RowOf(std::size_t index) const
{
    if (auto* list = List()) {
        auto* row = list->RowAt(index);
        return row ? row->GetComponent<Model::UserItem>() : nullptr;
    }
    return index < users.size() ? users[index].get() : nullptr;
}

void NetworkController::SetLike()
{
    const auto& name = SaveUserController::Model->name;
    if (!name || name->empty())
        return;
    // A press during a write only joins the queue, and the end of that write sends it on. Thirteen
    // quick presses go out as 1, then 10, then 2.
    ++queuedLikes;
    if (sendingLikes == 0)
        SendLikes();
}

void NetworkController::SendLikes()
{
    const auto& name = SaveUserController::Model->name;
    if (!name || name->empty() || queuedLikes == 0)
        return;
    sendingLikes = std::min(queuedLikes, MAX_LIKES_PER_WRITE);
    // The likes move from one counter to the other, so PendingLikes stays the same until the write
    // ends.
    queuedLikes -= sendingLikes;
    Engine::Ref<NetworkController> self(this);
    // The change adds to the record just read and holds its count by value, so a repeated attempt
    // adds the same number to the newer likes.
    PlayersClient::UpdatePlayer(
        *name, [likes = sendingLikes](UserData& record) { record.likes += likes; },
        [self](const PlayersClient::UpdateOutcome& outcome) {
            if (!self)
                return;
            // Cleared on every outcome, since SetLike starts a write only while this is zero.
            int sent = std::exchange(self->sendingLikes, 0);
            if (outcome.failure) {
                Engine::Log::Warning(std::to_string(sent + self->queuedLikes) + " like(s) not stored: " + outcome.failure->message);
                // Waiting presses are given up with the failed ones, which is why the log adds
                // them: 10 sent and 4 queued are reported as 14. The next press starts afresh.
                self->queuedLikes = 0;
                if (self->message)
                    self->message->Show(outcome.failure->kind);
                return;
            }
            // Neither stored nor failed means there is no usable record to like, so sending the
            // rest would be pointless.
            if (!outcome.stored) {
                self->queuedLikes = 0;
                return;
            }
            self->ShowAcknowledged(*outcome.stored);
            // Sends what was queued meanwhile; an empty queue makes it return at once, which ends
            // the chain.
            self->SendLikes();
        });
}

void NetworkController::ShowAcknowledged(const UserData& record)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Matched by guid, unlike the own place, which goes by name. If the user is not among the
        // loaded records, nothing on the page changes.
        if (records[i].guid != record.guid)
            continue;
        // What the description shows, for the row and for a later bind of it.
        records[i].likes = record.likes;
        records[i].time = record.time;
        if (auto* row = RowOf(i))
            row->UpdateData(record);
        return;
    }
}
