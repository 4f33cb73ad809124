/*
 * Writes numbers with the separator of the display language. Both formatters round to whole
 * hundredths first and build the text from integers, so the sign and digits agree with the rounded
 * value.
 */
#include "app/stats/CultureFormat.h"

#include "app/i18n/TranslateController.h"

#include <cmath>
#include <cstdio>

namespace Model {

char CultureFormat::DecimalSeparator(Engine::SystemLanguage language) { return language == Engine::SystemLanguage::Russian ? ',' : '.'; }

char CultureFormat::DecimalSeparator() { return DecimalSeparator(Core::TranslateController::Language()); }

std::string CultureFormat::UpToTwoDecimals(double value, char separator)
{
    if (!std::isfinite(value))
        return {};
    // Rounded half away from zero, in hundredths, so 0.125 gives .13 as the culture formats do.
    long long hundredths = std::llround(value * 100.0);
    // Tested after rounding, so 0.004 and -0.004 also give an empty text.
    if (hundredths == 0)
        return {};
    std::string out = hundredths < 0 ? "-" : "";
    unsigned long long magnitude = (unsigned long long)(hundredths < 0 ? -hundredths : hundredths);
    unsigned long long whole = magnitude / 100, fraction = magnitude % 100;
    if (whole > 0)
        out += std::to_string(whole);
    if (fraction > 0) {
        out += separator;
        // The tens digit is written even when it is 0: 0.05 gives ".05", while 0.5 gives ".5".
        out += char('0' + fraction / 10);
        if (fraction % 10 != 0)
            out += char('0' + fraction % 10);
    }
    return out;
}

std::string CultureFormat::TwoDecimals(double value, char separator)
{
    if (!std::isfinite(value))
        value = 0;
    long long hundredths = std::llround(value * 100.0);
    // The sign comes from the rounded number, so -0.004 gives "0.00" without a minus.
    std::string out = hundredths < 0 ? "-" : "";
    unsigned long long magnitude = (unsigned long long)(hundredths < 0 ? -hundredths : hundredths);
    char fraction[4];
    std::snprintf(fraction, sizeof fraction, "%02llu", magnitude % 100);
    return out + std::to_string(magnitude / 100) + separator + fraction;
}

}
