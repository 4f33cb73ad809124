#pragma once

#include "app/sound/CueSchedule.h"
#include "engine/core/Result.h"

#include <filesystem>
#include <span>
#include <string>

namespace Core {

// The timing report of a headless run (--timing-report): one line per cue played, with its
// clip, its phase, when it was due and when it played in simulated seconds, and the difference;
// then the count of cues and the worst difference, in seconds and in frames of `frame` seconds.
class CueTimingReport {
public:
    struct Summary {
        std::size_t cues = 0;
        // The largest difference between a cue's actual and scheduled time, either way.
        double worst = 0;
    };

    static Summary Summarize(std::span<const CueSchedule::Played> cues);
    static std::string Format(std::span<const CueSchedule::Played> cues, double frame);
    // Writes the report whole (AtomicFile), so that a reader never finds half of one.
    static Engine::Result<void> Write(const std::filesystem::path& file, std::span<const CueSchedule::Played> cues, double frame);
};

}
