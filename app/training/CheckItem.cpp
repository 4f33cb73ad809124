#include "app/training/CheckItem.h"

#include "engine/scene/SceneObject.h"

#include <string>

namespace Model {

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
