#include "engine/ui/Text.h"

namespace Engine {

std::string Text::PlainText() const
{
    if (!richText)
        return text;
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            auto close = text.find('>', i);
            std::string_view tag = close == std::string::npos ? std::string_view() : std::string_view(text).substr(i, close - i + 1);
            if (tag == "<b>" || tag == "</b>" || tag == "<i>" || tag == "</i>" || tag == "<br>") {
                if (tag == "<br>")
                    plain += '\n';
                i = close;
                continue;
            }
        }
        plain += text[i];
    }
    return plain;
}

}
