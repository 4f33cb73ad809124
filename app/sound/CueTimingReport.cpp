/*
 * Turns the cues recorded by CueSchedule into tab-separated text and stores it. Write passes its
 * input to Format, which prints one line per cue and ends with the totals from Summarize.
 */
#include "app/sound/CueTimingReport.h"

#include "app/core/EnumNames.h"
#include "engine/scene/EnumNames.h"
#include "engine/services/AtomicFile.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace Core {

namespace {

std::string PhaseName(SectorType phase)
{
    auto& names = Engine::EnumNames<SectorType>::names;
    auto index = std::size_t(phase);
    // A value without a name is printed as its number instead of reading past the table.
    return index < std::size(names) ? std::string(names[index]) : std::to_string(index);
}

}

CueTimingReport::Summary CueTimingReport::Summarize(std::span<const CueSchedule::Played> cues)
{
    Summary summary;
    summary.cues = cues.size();
    // The sign is dropped here: offsets of -0.02 and 0.01 give a worst of 0.02, and no cues give
    // 0.
    for (auto& cue : cues)
        summary.worst = std::max(summary.worst, std::fabs(cue.actual - cue.scheduled));
    return summary;
}

std::string CueTimingReport::Format(std::span<const CueSchedule::Played> cues, double frame)
{
    std::string text = "# Every cue played: when it was due by its phase and when it played, in simulated seconds.\n"
                       "# clip\tphase\tscheduled\tactual\toffset\n";
    char line[512];
    for (auto& cue : cues) {
        // A positive offset means the cue played late.
        std::snprintf(line, sizeof line, "%s\t%s\t%.6f\t%.6f\t%+.6f\n", cue.clip.c_str(), PhaseName(cue.phase).c_str(),
            cue.scheduled, cue.actual, cue.actual - cue.scheduled);
        text += line;
    }
    Summary summary = Summarize(cues);
    // A frame of 0 or less reports 0.00 frames rather than dividing by it.
    std::snprintf(line, sizeof line, "# cues: %zu; worst offset: %.6f s (%.2f frames of %.6f s)\n", summary.cues, summary.worst,
        frame > 0 ? summary.worst / frame : 0.0, frame);
    text += line;
    return text;
}

Engine::Result<void> CueTimingReport::Write(const std::filesystem::path& file, std::span<const CueSchedule::Played> cues, double frame)
{
    return Engine::AtomicFile::Write(file, Format(cues, frame));
}

}
