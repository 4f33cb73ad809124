/*
 * Checks how the cues of a breathing phase are planned, played and reported, with the clock passed
 * in by the test so that times are exact. Plan turns a voice, a phase length and the counting
 * choice into clips with offsets in seconds. Start takes that plan and the phase's start time,
 * PlayStart and Left play what has come due, and Paused and Resumed move the times still ahead.
 * Played cues are kept only while recording is on, and CueTimingReport works from that list.
 */
#include "app/sound/CueSchedule.h"
#include "app/sound/CueTimingReport.h"

#include "engine/assets/AudioClip.h"
#include "engine/assets/AudioOutput.h"
#include "engine/assets/AudioSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::CueSchedule;
using Core::SectorType;

namespace {

// A clip of `seconds` (only its length matters here).
Engine::AudioClip Clip(float seconds)
{
    // At 1000 frames a second one frame is a millisecond, so Clip(0.25f) has 250 frames. No sample
    // data is filled in.
    Engine::AudioClip clip;
    clip.sampleRate = 1000;
    clip.channels = 1;
    clip.bitsPerSample = 16;
    clip.frameCount = std::size_t(seconds * 1000);
    return clip;
}

}

TEST(CueScheduleTest, PlanNamesThePhaseCountsItsLastSecondsAndNeverLetsAVoiceRunIntoTheNextCue)
{
    // The voices below hold pointers to these clips, and the expected plans compare those
    // pointers, so two clips of equal length still count as different.
    auto name = Clip(0.6f), longName = Clip(1.2f), chime = Clip(0.25f), count = Clip(0.4f), longCount = Clip(1.1f);
    CueSchedule::Voice voice { &name, &chime, { &count, &count, &count } };
    CueSchedule::Voice longVoice { &longName, &chime, { &count, &longCount, &count } };
    CueSchedule::Voice noName { nullptr, &chime, { &count, &count, &count } };
    struct Case {
        const char* what;
        const CueSchedule::Voice* voice;
        float length;
        bool countAloud;
        std::vector<std::pair<const Engine::AudioClip*, float>> expected;
    };
    // Counts fall three, two and one seconds before the end: a length of 7 gives 4, 5 and 6. With
    // the long voice and a length of 4, the 1.2 s name would pass the count at 1, so the chime
    // replaces it, and the 1.1 s count at 2 would reach 3.1, past the one at 3, so it is dropped.
    // A name exactly as long as the phase still fits.
    const Case cases[] = {
        { "no length, no cue", &voice, 0.0f, true, {} },
        { "the name fits", &voice, 2.0f, false, { { &name, 0.0f } } },
        { "the name just fits", &voice, 0.6f, false, { { &name, 0.0f } } },
        { "shorter than the name: the chime", &voice, 0.5f, true, { { &chime, 0.0f } } },
        { "counting off", &voice, 8.0f, false, { { &name, 0.0f } } },
        { "counted", &voice, 7.0f, true, { { &name, 0.0f }, { &count, 4.0f }, { &count, 5.0f }, { &count, 6.0f } } },
        { "four seconds are counted", &voice, 4.0f, true, { { &name, 0.0f }, { &count, 1.0f }, { &count, 2.0f }, { &count, 3.0f } } },
        { "under four are not", &voice, 3.5f, true, { { &name, 0.0f } } },
        // A name longer than the second before "three" gives way to the chime; a count that would
        // run into the next is left out.
        { "a long name before the count", &longVoice, 4.0f, true, { { &chime, 0.0f }, { &count, 1.0f }, { &count, 3.0f } } },
        { "a long name with room", &longVoice, 6.0f, true, { { &longName, 0.0f }, { &count, 3.0f }, { &count, 5.0f } } },
        { "no name clip: the chime", &noName, 2.0f, false, { { &chime, 0.0f } } },
    };
    for (auto& c : cases) {
        auto planned = CueSchedule::Plan(*c.voice, c.length, c.countAloud);
        // Reduced to pairs so that one comparison covers the clips, their times, their order and
        // their number.
        std::vector<std::pair<const Engine::AudioClip*, float>> actual;
        for (auto& cue : planned)
            actual.emplace_back(cue.clip, cue.at);
        EXPECT_EQ(actual, c.expected) << c.what;
    }
}

TEST(CueScheduleTest, CuesPlayWhenThePhaseClockReachesThemAndAPauseMovesTheirScheduledTime)
{
    auto name = Clip(0.5f), count = Clip(0.3f), chime = Clip(0.1f);
    CueSchedule::Voice voice { &name, &chime, { &count, &count, &count } };
    CueSchedule schedule;
    schedule.Record(true);
    Engine::AudioOutput::ClearRecorded();
    // A 5 s phase starting at 10 puts the counts at offsets 2, 3 and 4, which is 12, 13 and 14 on
    // the clock before the pause. Start by itself plays nothing; the name waits for PlayStart.
    schedule.Start(SectorType::Exhale, 5.0f, CueSchedule::Plan(voice, 5.0f, true), 10.0);
    EXPECT_TRUE(schedule.PlayedCues().empty());
    schedule.PlayStart(10.0, nullptr);
    ASSERT_EQ(schedule.PlayedCues().size(), 1u);

    // "three" is due 2 s into the phase: not at 1.9 s left over 3.1, at 3 s left.
    schedule.Left(3.1f, 11.9, nullptr);
    EXPECT_EQ(schedule.PlayedCues().size(), 1u);
    schedule.Paused(11.9);
    schedule.Resumed(14.9);
    schedule.Left(3.0f, 15.0, nullptr);
    ASSERT_EQ(schedule.PlayedCues().size(), 2u);
    // Both counts left run out within one step: each plays once, in order.
    schedule.Left(0.5f, 17.5, nullptr);
    // With 0.5 s left, 4.5 s of the phase have gone, which is past the offsets 3 and 4.
    ASSERT_EQ(schedule.PlayedCues().size(), 4u);
    // Reaching the end of the phase must not play a cue a second time.
    schedule.Left(0.0f, 18.0, nullptr);
    EXPECT_EQ(schedule.PlayedCues().size(), 4u);

    auto& played = schedule.PlayedCues();
    EXPECT_EQ(played[0].scheduled, 10.0);
    EXPECT_EQ(played[0].actual, 10.0);
    EXPECT_EQ(played[0].phase, SectorType::Exhale);
    // The three seconds' pause moved "three" from 12 to 15.
    EXPECT_DOUBLE_EQ(played[1].scheduled, 15.0);
    EXPECT_DOUBLE_EQ(played[2].scheduled, 16.0);
    EXPECT_DOUBLE_EQ(played[3].scheduled, 17.0);
    EXPECT_DOUBLE_EQ(played[3].actual, 17.5);

    auto summary = Core::CueTimingReport::Summarize(played);
    EXPECT_EQ(summary.cues, 4u);
    // The third cue was due at 16 and played at 17.5, the largest gap; the fourth was only 0.5 s
    // late and the first two were on time.
    EXPECT_DOUBLE_EQ(summary.worst, 1.5);
}

TEST(CueScheduleTest, AClearedScheduleAndOneNotRecordingKeepNothing)
{
    auto name = Clip(0.5f), chime = Clip(0.1f);
    // The count clips stay null; both plans below have counting off and so contain no count.
    CueSchedule::Voice voice { &name, &chime, {} };
    CueSchedule schedule;
    schedule.Start(SectorType::Breath, 2.0f, CueSchedule::Plan(voice, 2.0f, false), 0.0);
    schedule.PlayStart(0.0, nullptr);
    EXPECT_TRUE(schedule.PlayedCues().empty());

    schedule.Record(true);
    schedule.Start(SectorType::Breath, 2.0f, CueSchedule::Plan(voice, 2.0f, false), 0.0);
    // Clear comes between Start and PlayStart while recording is on, so the empty list shows that
    // the pending plan was dropped, not merely that nothing was noted.
    schedule.Clear();
    schedule.PlayStart(0.0, nullptr);
    schedule.Left(1.0f, 1.0, nullptr);
    EXPECT_TRUE(schedule.PlayedCues().empty());
}

TEST(CueScheduleTest, TheReportHasALinePerCueAndTheSummary)
{
    // The second cue plays one frame early: 4 - 1/60 is 3.983333, an offset of -0.016667. The
    // summary gives the worst offset by size, without its sign.
    std::vector<CueSchedule::Played> played { { "sounds/voice/en/breath", SectorType::Breath, 1.0, 1.0 },
        { "sounds/voice/en/three", SectorType::HoldIn, 4.0, 4.0 - 1.0 / 60 } };
    EXPECT_EQ(Core::CueTimingReport::Format(played, 1.0 / 60),
        "# Every cue played: when it was due by its phase and when it played, in simulated seconds.\n"
        "# clip\tphase\tscheduled\tactual\toffset\n"
        "sounds/voice/en/breath\tBreath\t1.000000\t1.000000\t+0.000000\n"
        "sounds/voice/en/three\tHoldIn\t4.000000\t3.983333\t-0.016667\n"
        "# cues: 2; worst offset: 0.016667 s (1.00 frames of 0.016667 s)\n");
}
