// kelvara-patterns-loop DATA: the child that kelvara-stress kills while the own patterns are
// stored. It loads the patterns of DATA as the application does (which removes the temporary files
// of a writer that was killed) and then, until it is killed, changes them step by step: a pattern
// is added (or, at 200, the second one removed) and the first is renamed "Step<N>"; after each
// step it prints "step N PATTERNS". Every change is written through the store's atomic write.
#include "app/own/OwnPatterns.h"
#include "engine/core/Log.h"
#include "engine/services/Device.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvara-patterns-loop DATA\n");
        return 2;
    }
    Engine::Device::SetDataDirectory(argv[1]);
    auto& set = Own::OwnPatterns::Load({});
    long step = 0;
    if (!set.patterns.empty() && set.patterns[0].name.starts_with("Step"))
        step = std::stol(set.patterns[0].name.substr(4));
    while (true) {
        ++step;
        Own::BreathPattern added { "P" + std::to_string(step), { 8, int(step % 20), 8, 0 }, Own::LengthUnit::Repetitions, int(step % 200) + 1 };
        if (set.patterns.size() < Own::PatternRules::MAX_PATTERNS)
            Own::OwnPatterns::Add(added);
        else
            Own::OwnPatterns::Remove(1);
        Own::BreathPattern first = set.patterns[0];
        first.name = "Step" + std::to_string(step);
        if (Own::OwnPatterns::Replace(0, first)) {
            std::fprintf(stderr, "the step %ld was refused\n", step);
            return 1;
        }
        // Reported once it is on disk.
        Own::OwnPatterns::FinishWrites();
        std::printf("step %ld %zu\n", step, set.patterns.size());
        std::fflush(stdout);
    }
}
