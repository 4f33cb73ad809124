/*
 * Feeds a ReadMeter byte counts in small pieces, then the final text length, and checks which
 * reads the budget admits and how much they hold. Each case has a fresh 4 MiB budget, partly taken
 * beforehand, and in the end only that part may still be in use.
 */
#include "server/ReadMeter.h"

#include "server/MemoryBudget.h"

#include <gtest/gtest.h>

namespace Server {

namespace {

constexpr size_t MIB = 1024 * 1024;
constexpr size_t STEP = ReadMeter::STEP_BYTES;

}

TEST(ReadMeterTest, ReservesWhatWasCountedAStepAtATimeAndRefusesWhatDoesNotFit)
{
    struct Case {
        const char* what;
        size_t heldByOthers;
        // Counted as rows come, half tree and half text, then the rendered text's excess.
        size_t counted;
        size_t longerText;
        ReadMeter::Refusal refusal;
    } cases[] = {
        { "a small read", 0, STEP - 1, 0, ReadMeter::Refusal::None },
        { "a small read beside a full budget", 4 * MIB, 1000, 0, ReadMeter::Refusal::None },
        { "a read of several steps", 0, 3 * STEP + 10, 0, ReadMeter::Refusal::None },
        { "a step that does not fit beside others", 3 * MIB + MIB / 2, STEP, 0, ReadMeter::Refusal::Busy },
        { "more than the whole budget", 0, 4 * MIB + 1, 0, ReadMeter::Refusal::TooLarge },
        { "text longer than counted takes its share", 0, STEP / 2, STEP, ReadMeter::Refusal::None },
        { "a remainder past the budget that never reached a step", 0, 4 * MIB - 10, 20, ReadMeter::Refusal::TooLarge },
    };
    for (const auto& c : cases) {
        auto budget = std::make_shared<MemoryBudget>(4 * MIB);
        // Stays reserved for the whole case, so it is the level that the budget must return to.
        ASSERT_TRUE(budget->TryReserve(c.heldByOthers));
        {
            ReadMeter meter(budget);
            bool fitted = true;
            size_t text = 0;
            // Stops at the first refusal, and Finish is then not called.
            for (size_t left = c.counted; left > 0 && fitted;) {
                size_t piece = std::min<size_t>(left, 4000);
                // An odd byte goes to the text half, so the pieces add up to exactly `counted`.
                fitted = meter.Add(piece / 2, piece - piece / 2).HasValue();
                text += piece - piece / 2;
                left -= piece;
            }
            if (fitted)
                fitted = meter.Finish(text + c.longerText).HasValue();
            EXPECT_EQ(fitted, c.refusal == ReadMeter::Refusal::None) << c.what;
            EXPECT_EQ(meter.Refused(), c.refusal) << c.what;
            if (fitted) {
                // All but the last part of a step is held, and nothing more, as long as the
                // reservation that the meter gives up lives.
                auto reservation = meter.Take();
                size_t reserved = budget->InUse() - c.heldByOthers;
                size_t counted = c.counted + c.longerText;
                // Comes before the subtraction below, which would wrap if more were reserved than
                // counted. For 3 * STEP + 10 bytes, the two checks allow from 2 * STEP + 11 up to
                // the full count.
                EXPECT_LE(reserved, counted) << c.what;
                EXPECT_LT(counted - reserved, STEP) << c.what;
            }
        }
        EXPECT_EQ(budget->InUse(), c.heldByOthers) << c.what;
    }
}

}
