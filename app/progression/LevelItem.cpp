/*
 * Draws one level of the list and passes taps on. Bind stores the list, the index and the record,
 * then UpdateViewState derives the state and shows or hides the parts, and UpdateBarValue fills
 * the bar. The row owns no level data: selection is written through the list, and a bind to
 * another index replaces what is shown. Without a record the row does not react to taps or
 * selection.
 */
#include "app/progression/LevelItem.h"

#include "app/core/TrainingData.h"
#include "app/i18n/FocusSpeech.h"
#include "app/progression/CountDownSwitcherController.h"
#include "app/progression/TrainingController.h"
#include "app/shell/NotificationManager.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Analytics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

KELVARA_ENUM_NAMES(Model::LevelItem::LevelSate, "Lock", "Open", "Reached")

namespace Model {

void LevelItem::Describe(Engine::Fields<LevelItem>& f)
{
    f.Field("level", &LevelItem::level)
        .Field("selected", &LevelItem::selected)
        .Field("locked", &LevelItem::locked)
        .Field("bar", &LevelItem::bar)
        .Field("track", &LevelItem::track)
        .Field("barValue", &LevelItem::barValue)
        .Field("button", &LevelItem::button)
        .Field("notify", &LevelItem::notify)
        .Operation("UpdateViewState", &LevelItem::UpdateViewState)
        .Operation("Select", &LevelItem::Select);
}

void LevelItem::Awake()
{
    update.Subscribe(this, &LevelItem::UpdateBarValue);
    unlock.Subscribe(this, &LevelItem::Unlock);
    if (button)
        button->onClick.Add(GetLifeToken(), [this] { OnClick(); });
}

void LevelItem::Bind(Controller::TrainingController& owner, std::size_t shown)
{
    list = &owner;
    index = shown;
    const Controller::TrainingController::Level& data = owner.levels[shown];
    // A null record ends the bind here, and the same null makes UpdateViewState, Select and
    // OnClick return at once.
    training = data.record;
    if (!training)
        return;
    if (level)
        level->SetText(std::to_string(training->level));
    if (selected)
        selected->Object().SetActive(training->isSelected);
    if (notify)
        notify->UpdateNotification(data.isNew);
    UpdateViewState();
    // A locked level leaves the bar as a new row has it, not as the level this row showed before.
    if (!training->isOpen) {
        if (bar)
            bar->SetFillAmount(0);
        if (barValue)
            barValue->SetText("");
    }
    // Missing level data counts as a need of 0, which an open row draws as a full bar.
    int need = training->data ? training->data->ExperienceNeed() : 0;
    UpdateBarValue(need, Controller::Save::SaveUserController::Model->experience);
}

void LevelItem::UpdateViewState()
{
    if (!training)
        return;
    // Reached is tested first, so a record with both flags set shows as reached. UpdateBarValue
    // reads the flags itself and not this state, and it fills the bar of a reached level only if
    // isOpen is set too.
    state = training->isReached ? LevelSate::Reached : training->isOpen ? LevelSate::Open
                                                                        : LevelSate::Lock;
    bool shown = state != LevelSate::Lock;
    // A locked row shows its lock marker and nothing else.
    if (level)
        level->Object().SetActive(shown);
    if (locked)
        locked->Object().SetActive(state == LevelSate::Lock);
    if (barValue)
        barValue->Object().SetActive(state == LevelSate::Open);
    if (bar)
        bar->Object().SetActive(shown);
    if (track)
        track->Object().SetActive(shown);
    // A locked row cannot be tapped.
    if (button)
        button->enabled = shown;
    Name(training->isSelected);
}

// Relies on the state from UpdateViewState. Locked wins over chosen, so a locked row that is also
// selected is announced as locked.
void LevelItem::Name(bool isSelected)
{
    if (!training)
        return;
    const char* said = nullptr;
    if (state == LevelSate::Lock)
        said = "texts/SpeakLocked";
    else if (isSelected)
        said = "texts/SpeakChosen";
    Model::FocusSpeech::NameRow(*this, Model::FocusSpeech::Word("texts/SpeakLevel", std::to_string(training->level)),
        said ? Model::FocusSpeech::Word(said) : std::string());
}

// For an open level with needed 120 and current 30 the fill is 0.25 and the text "30/120". The
// ints are cast before dividing, since integer division would give 0. The ratio is not clamped
// here, so 150 of 120 passes 1.25 on.
void LevelItem::UpdateBarValue(int needed, int current)
{
    if (!training || !training->isOpen)
        return;
    if (training->isReached) {
        if (bar)
            bar->SetFillAmount(1.0f);
        return;
    }
    // A level that needs nothing is drawn full rather than divided by zero.
    if (bar)
        bar->SetFillAmount(needed != 0 ? static_cast<float>(current) / static_cast<float>(needed) : 1.0f);
    if (barValue)
        barValue->SetText(std::to_string(current) + "/" + std::to_string(needed));
}

void LevelItem::Select(bool value)
{
    if (!list || !training)
        return;
    // The list takes the new flag first, so that the save after it stores the record with the
    // change.
    list->MarkSelected(index, value);
    Controller::Save::SaveTrainingController::Save(*training);
}

void LevelItem::ShowSelected(bool value)
{
    if (selected)
        selected->Object().SetActive(value);
    // Uses the value passed in rather than the record's flag, so the spoken name matches the
    // marker whatever the record holds at this moment.
    Name(value);
    if (notify)
        notify->UpdateNotification(false);
}

void LevelItem::Unlock(LevelItem*)
{
    if (!list)
        return;
    // Bind draws the bar with the experience still collected, so the zero update must come second.
    // With a need of 100 the row ends at "0/100" and an empty bar.
    Bind(*list, index);
    // The experience collected toward the reached level is dropped right after this.
    UpdateBarValue(training && training->data ? training->data->ExperienceNeed() : 0, 0);
}

void LevelItem::OnClick()
{
    if (!training || !list)
        return;
    // A refused kind has already been explained by the switcher's information dialog.
    if (!Controller::CountDownSwitcherController::Instance().IsSwitchEnabled(training))
        return;
    // The row marks nothing itself; it hands itself to the subscriber, and without one the tap has
    // no effect.
    if (list->select.HasSubscribers())
        list->select.Invoke(this);
}

}
