/*
 * Turns the user profile into three caption-and-number labels. UpdateAnalytics reads the profile
 * once, lets the static Constancy and Duration compute the figures and puts Caption's localized
 * text before each. It keeps no results, so the labels show the state at the last call.
 */
#include "app/stats/AnalyticsController.h"

#include "app/i18n/TranslateData.h"
#include "app/stats/CultureFormat.h"
#include "app/store/SaveUserController.h"
#include "engine/scene/Fields.h"
#include "engine/services/DateTime.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Controller {

using Controller::Save::SaveUserController;

std::string AnalyticsController::Caption(std::size_t index) const
{
    // An index past the list, an empty entry or a text without a value all give an empty caption;
    // the label then starts with the space.
    if (index >= transactions.size() || !transactions[index])
        return {};
    return transactions[index]->Value().value_or(std::string());
}

double AnalyticsController::Constancy(std::int32_t trainingDay, std::int64_t installDay, std::int64_t now)
{
    // The install day itself counts, and the floor of 1 keeps the divisor positive when the clock
    // stands before the install day. Installed 9 days ago with trainingDay 4: 10 days, 3 trained,
    // 30 %.
    std::int64_t days = std::max<std::int64_t>(1, Engine::DateTime::DaysBetween(installDay, now) + 1);
    double trained = std::max(0, trainingDay - 1);
    return std::min(100.0, trained * 100.0 / double(days));
}

std::string AnalyticsController::Duration(float seconds)
{
    // Rounding to milliseconds comes first, then the division cuts to whole seconds: 59.9996
    // becomes 00:01:00, but 59.9 stays 00:00:59.
    long long milliseconds = std::llround(double(seconds) * 1000.0);
    if (milliseconds < 0)
        milliseconds = 0;
    long long totalSeconds = milliseconds / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", totalSeconds / 3600, totalSeconds / 60 % 60, totalSeconds % 60);
    return text;
}

void AnalyticsController::UpdateAnalytics()
{
    auto& user = *SaveUserController::Model;
    if (allTrainingsDay)
        allTrainingsDay->SetText(Caption(0) + " " + std::to_string(user.trainingDay));
    if (constancyValue) {
        double constancy = Constancy(user.trainingDay, user.installDay, Engine::DateTime::Now());
        constancyValue->SetText(Caption(1) + " " + Model::CultureFormat::TwoDecimals(constancy, Model::CultureFormat::DecimalSeparator()) + "%");
    }
    if (amountTrainingTime)
        amountTrainingTime->SetText(Caption(2) + " " + Duration(user.amountTrainingTime));
}

void AnalyticsController::Describe(Engine::Fields<AnalyticsController>& f)
{
    f.Field("allTrainingsDay", &AnalyticsController::allTrainingsDay)
        .Field("constancyValue", &AnalyticsController::constancyValue)
        .Field("amountTrainingTime", &AnalyticsController::amountTrainingTime)
        .Field("transactions", &AnalyticsController::transactions)
        .Operation("UpdateAnalytics", &AnalyticsController::UpdateAnalytics);
}

}
