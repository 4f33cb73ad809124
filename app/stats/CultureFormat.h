#pragma once

#include "engine/services/SystemLanguage.h"

#include <string>

namespace Model {

// Number formats of the display language's culture: Russian writes a decimal comma, English a
// decimal point.
class CultureFormat {
public:
    static char DecimalSeparator(Engine::SystemLanguage language);
    // The current display language's separator.
    static char DecimalSeparator();
    // "#.##": at most two decimals, no trailing zeros, no digit before the separator below 1,
    // and an empty text for 0.
    static std::string UpToTwoDecimals(double value, char separator);
    // "0.00": exactly two decimals.
    static std::string TwoDecimals(double value, char separator);
};

}
