#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {
class Text;
template<typename T>
class Fields;
}

namespace Model {
class TranslateData;
}

namespace Controller {

// The statistics panel: training days, constancy and total training time, each after its
// localized caption. Filled on request.
//
// Constancy is the share of calendar days since the install day (both ends counted) on which a
// training was finished: (trainingDay - 1) / days * 100, at most 100. trainingDay counts from 1,
// so a new profile shows 0.00 %.
class AnalyticsController : public Engine::Component {
public:
    Engine::Ref<Engine::Text> allTrainingsDay;
    Engine::Ref<Engine::Text> constancyValue;
    Engine::Ref<Engine::Text> amountTrainingTime;
    // Captions: 0 training days, 1 constancy, 2 total time.
    std::vector<const Model::TranslateData*> transactions;

    // Fills the three labels from the user profile.
    void UpdateAnalytics();

    // The constancy in percent for a profile's day count, install moment and the current moment
    // (local date-time ticks).
    static double Constancy(std::int32_t trainingDay, std::int64_t installDay, std::int64_t now);
    // "HH:mm:ss" of `seconds` rounded to the millisecond, with every whole hour (beyond 24 too).
    static std::string Duration(float seconds);

    static void Describe(Engine::Fields<AnalyticsController>& f);

private:
    std::string Caption(std::size_t index) const;
};

}
