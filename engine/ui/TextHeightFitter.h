#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"

#include <string>

namespace Engine {

class Text;

// Makes its object's rectangle as tall as the label on it needs at the rectangle's width, plus
// `padding`, keeping the top edge where it is: a scroll view's text content grows with its text.
// It measures again when the text, the font size, the width or the installed measure changes.
class TextHeightFitter : public Component {
public:
    float padding = 0;
    float minHeight = 0;

    static void Describe(Fields<TextHeightFitter>& f);

    void Update() override;
    // Sizes the rectangle now rather than in the next update.
    void Fit();

private:
    std::string fittedText;
    float fittedFontSize = -1;
    float fittedWidth = -1;
    unsigned fittedGeneration = 0;
};

}
