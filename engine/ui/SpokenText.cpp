/*
 * Turns the labels of a subtree into text for reading aloud. Both public functions use one walk,
 * parents before children, which hands each cleaned, non-empty line to a visitor: Of joins the
 * lines, FirstLabel keeps the first.
 */
#include "engine/ui/SpokenText.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Engine {

namespace {

// A label as one line: line breaks and runs of spaces become one space.
std::string Spoken(const Text& label)
{
    std::string plain = label.PlainText(), out;
    // Going byte by byte is fine for UTF-8, as no multi-byte character contains these ASCII
    // values.
    for (char c : plain) {
        bool space = c == '\n' || c == ' ' || c == '\t';
        if (space && (out.empty() || out.back() == ' '))
            continue;
        out += space ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

bool Shown(const SceneObject& object)
{
    // Only the object itself is tested. Walk stops at a hidden object, so nothing below it is
    // reached.
    for (auto* group : object.GetComponents<CanvasGroup>()) {
        if (group->alpha <= 0)
            return false;
    }
    return object.ActiveSelf() && !object.IsTemplate();
}

template<typename Visit>
void Walk(const SceneObject& object, bool root, SpokenText::Widgets widgets, const Visit& visit)
{
    if (!root && !Shown(object))
        return;
    if (!root && widgets == SpokenText::Widgets::Skip && object.GetComponent<Selectable>())
        return;
    // A disabled label is silent, but its children are still read.
    if (auto* label = object.GetComponent<Text>(); label && label->enabled) {
        if (std::string line = Spoken(*label); !line.empty() && !visit(line))
            return;
    }
    for (auto& child : object.Children())
        Walk(*child, false, widgets, visit);
}

}

std::string SpokenText::Of(const SceneObject& root, Widgets widgets)
{
    std::string out;
    Walk(root, true, widgets, [&](const std::string& line) {
        // A line that ends its own sentence gets just a space: "Quit?" and "Yes" become "Quit?
        // Yes", while "Level 3" and "Locked" become "Level 3. Locked".
        if (!out.empty())
            out += out.back() == '.' || out.back() == '?' || out.back() == '!' || out.back() == ':' ? " " : ". ";
        out += line;
        return true;
    });
    return out;
}

std::string SpokenText::FirstLabel(const SceneObject& root)
{
    std::string found;
    Walk(root, true, Widgets::Read, [&](const std::string& line) {
        if (found.empty())
            found = line;
        return true;
    });
    return found;
}

}
