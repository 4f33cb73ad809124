#pragma once

namespace Managers {
class BreathManager;
}

namespace Interfaces {

// The reward component of a breathing page's completion dialog, as the page sees it: before the
// dialog opens, the page hands itself over, so that the rating reads the finished level and ticks
// the page's checklist.
class IRewardController {
public:
    virtual ~IRewardController() = default;
    virtual void SetBreathManager(Managers::BreathManager* manager) = 0;
};

}
