/*
 * Fills in one row's number and shows its tick; each method does nothing when its own reference is
 * not set, so a row lacking one part still serves the other.
 */
#include "app/training/CheckItem.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"

#include <string>

namespace Model {

void CheckItem::Describe(Engine::Fields<CheckItem>& f)
{
    f.Field("check", &CheckItem::check).Field("text", &CheckItem::text).Operation("SetNum", &CheckItem::SetNum).Operation("Ckeck", &CheckItem::Ckeck);
}

void CheckItem::SetNum(int index)
{
    if (text)
        text->SetText(std::to_string(index));
}

void CheckItem::Ckeck()
{
    if (check)
        check->SetActive(true);
}

}
