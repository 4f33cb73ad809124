#pragma once

#include <string>

namespace Engine {

class SceneObject;

// What a screen reader reads of a subtree: the non-empty labels of its shown objects (active, no
// canvas group at zero alpha) in tree order, without rich-text tags, line breaks read as spaces,
// joined by ". ". The root itself is taken as shown: a dialog is read as it opens, before its
// fade has begun.
class SpokenText {
public:
    enum class Widgets { Read,
        Skip };

    // With Widgets::Skip the labels of buttons, toggles, sliders and fields below `root` are
    // left out (a dialog's text without its buttons' captions); `root`'s own are always read.
    static std::string Of(const SceneObject& root, Widgets widgets = Widgets::Read);
    // The first visible, non-empty label of `root` or below it, as Of reads it; empty when none.
    static std::string FirstLabel(const SceneObject& root);
};

}
