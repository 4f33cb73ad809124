/*
 * Shows one level record as a row of the study list and opens its article on a tap. UpdateItem
 * fills the row and remembers the record; SetView adds the tap handler, which reads that record
 * only when the tap comes. A row can therefore be given another record without connecting its
 * button again.
 */
#include "app/study/StudyItem.h"

#include "app/i18n/FocusSpeech.h"

#include "app/core/StudyData.h"
#include "app/core/TrainingData.h"
#include "app/shell/PageSwitcherController.h"
#include "app/shell/UIVisibility.h"
#include "app/store/Training.h"
#include "app/study/StudyController.h"
#include "app/study/StudyTexts.h"
#include "app/study/StudyViewController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <string>

namespace Model {

namespace {
constexpr int STUDY_PAGE = 1;

// Null when the record, its level asset or the article is missing, so callers need a single test.
const StudyData* ArticleOf(const Controller::Save::Training* record)
{
    return record && record->data ? record->data->StudyData() : nullptr;
}
}

// Has to run before SetView, which connects nothing while button is unset.
void StudyItem::Awake() { button = GetComponent<Engine::Button>(); }

bool StudyItem::IsAvailable() const
{
    auto* article = ArticleOf(training);
    // An article is found only through a record, so training is not null once the first test has
    // passed.
    return article && (article->IsOpen() || training->isOpen);
}

void StudyItem::UpdateItem(Controller::Save::Training& record)
{
    auto* article = ArticleOf(&record);
    if (title)
        title->SetText(article ? StudyTexts::Title(*article) : std::string());
    if (level)
        level->SetText(record.data ? std::to_string(record.data->Level()) : std::string());
    // The same rule as IsAvailable, worked out from the parameter because training still holds the
    // previous record here. A record without an article is locked unless its level is open.
    bool locked = !(article && article->IsOpen()) && !record.isOpen;
    if (lockImage)
        lockImage->SetActive(locked);
    Model::FocusSpeech::NameRow(*this, article ? StudyTexts::Title(*article) : std::string(), locked ? Model::FocusSpeech::Word("texts/SpeakLocked") : std::string());
    training = &record;
}

// Each call adds a handler, so call it once per row.
void StudyItem::SetView(Controller::StudyViewController* view)
{
    if (!button)
        return;
    // The reader may go before the row; the handler then finds no reader.
    button->onClick.Add(GetLifeToken(), [this, view = Engine::Ref<Controller::StudyViewController>(view)] {
        if (!IsAvailable()) {
            Controller::StudyController::Instance().LockDialog();
            return;
        }
        if (!view)
            return;
        // IsAvailable returned true above, which it does only when there is an article, so the
        // result can be dereferenced.
        view->UpdateView(*ArticleOf(training));
        Controller::PageSwitcherController::Instance().ManageButton(STUDY_PAGE, true);
        view->IsVisible = true;
        Core::UIVisibility::State(view->group, true);
    });
}

void StudyItem::Describe(Engine::Fields<StudyItem>& f)
{
    f.Field("title", &StudyItem::title).Field("level", &StudyItem::level).Field("lockImage", &StudyItem::lockImage);
}

}
