/*
 * Fills one chart point from a stored result and decides whether it shows its date or the
 * substitute line. The chart passes in the Date() text of the point before, so points have to be
 * initialized in order.
 */
#include "app/stats/LineDiagramItem.h"

#include "app/stats/CultureFormat.h"
#include "app/store/Diagram.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/DateTime.h"
#include "engine/ui/Text.h"

namespace Model {

std::string LineDiagramItem::Date() const { return time ? time->text : std::string(); }

void LineDiagramItem::Initialization(const Controller::Save::Diagram& diagram, std::optional<std::string> previousDate)
{
    if (lable)
        lable->SetText(CultureFormat::UpToTwoDecimals(diagram.value, CultureFormat::DecimalSeparator()));
    std::string dateText = Engine::DateTime::Format(diagram.date, "dd.MM.yy");
    if (time)
        time->SetText(dateText);
    if (!previousDate) {
        if (line)
            line->SetActive(false);
        return;
    }
    // The date text is set even when its label gets hidden, so a third result of the same day
    // still finds a date to compare with.
    bool same = *previousDate == dateText;
    if (line)
        line->SetActive(same);
    if (time)
        time->Object().SetActive(!same);
}

void LineDiagramItem::Describe(Engine::Fields<LineDiagramItem>& f)
{
    f.Field("lable", &LineDiagramItem::lable).Field("time", &LineDiagramItem::time).Field("item", &LineDiagramItem::item).Field("line", &LineDiagramItem::line);
}

}
