// Start-up at scale: with a long result history and a long level ladder, the application's start
// to its first frame (headless) against only reading the bytes of those files, measured side by
// side in one process after a warm-up run of each.
//
//     startup_bench [--results N] [--levels N] [--runs N] [--baseline KELVARA]
//
// --baseline measures another build of kelvara (an older one, say) in the same runs, for a
// before-and-after comparison that sees the same machine load.
#include "bench/startup/FirstFrameProbe.h"
#include "bench/startup/ScaleFolders.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

struct Options {
    int results = 10'000;
    int levels = 1'000;
    int runs = 9;
    std::string baseline;
};

struct Bytes {
    std::size_t files = 0;
    std::size_t bytes = 0;
};

// Lists `folder` (and its sub-folders) and reads every regular file whole, as plainly as the
// system allows: the floor for any start-up that needs those files.
void ReadFolder(const std::string& folder, Bytes& total)
{
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    std::vector<char> buffer(1 << 16);
    while (dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "/" + name;
        if (entry->d_type == DT_DIR) {
            ReadFolder(path, total);
            continue;
        }
        if (entry->d_type != DT_REG)
            continue;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status { };
        ::fstat(fd, &status);
        std::size_t size = std::size_t(status.st_size);
        if (buffer.size() < size + 1)
            buffer.resize(size + 1);
        // One read: a short read once the whole size is in is the end of the file.
        std::size_t filled = 0;
        ssize_t count = 0;
        while ((count = ::read(fd, buffer.data(), buffer.size())) > 0) {
            filled += std::size_t(count);
            if (filled >= size && std::size_t(count) < buffer.size())
                break;
        }
        total.bytes += filled;
        ::close(fd);
        ++total.files;
    }
    ::closedir(directory);
}

Bytes ReadAll(const std::filesystem::path& folder)
{
    Bytes total;
    ReadFolder(folder.string(), total);
    return total;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--baseline" && i + 1 < argc) {
            options.baseline = argv[++i];
            continue;
        }
        int* target = option == "--results" ? &options.results : option == "--levels" ? &options.levels
            : option == "--runs"                                                      ? &options.runs
                                                                                      : nullptr;
        if (!target || i + 1 >= argc)
            return false;
        std::string_view text = argv[++i];
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *target);
        if (error != std::errc() || end != text.data() + text.size() || *target < 1)
            return false;
    }
    return true;
}

}

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: startup_bench [--results N] [--levels N] [--runs N] [--baseline KELVARA]\n");
        return 2;
    }
    try {
        auto made = Clock::now();
        Bench::ScaleFolders folders(options.results, options.levels);
        std::printf("Start-up at scale: %d result files, %d level files with 4 settings assets each (made in %.1f s)\n",
            options.results, options.levels, std::chrono::duration<double>(Clock::now() - made).count());
        std::fflush(stdout);

        std::vector<std::string> arguments { "--data-dir", folders.DataDirectory().string(), "--content", folders.ContentDirectory().string(), "--lang", "en" };
        Bench::FirstFrameProbe probe(KELVARA_EXECUTABLE, arguments, folders.Root());
        std::optional<Bench::FirstFrameProbe> baseline;
        if (!options.baseline.empty())
            baseline.emplace(options.baseline, arguments, folders.Root());
        // The warm-up: every file has been read once (and the first run has made the profile). Its
        // runs also check that the whole ladder is on the level list.
        Bytes results = ReadAll(folders.ResultFolder());
        Bytes levels = ReadAll(folders.LevelFolder());
        // The level list makes rows only near its view: the last level's row is scrolled to. A
        // baseline may be a build whose list holds every row, where scroll-to refuses a plain list,
        // so it is checked for the first level only.
        std::vector<std::string> checks { "expect-text //Levels/Level1/Number 1", "scroll-to //Level" + std::to_string(options.levels),
            "expect-text //Levels/Level" + std::to_string(options.levels) + "/Number " + std::to_string(options.levels) };
        Bench::FirstFrameProbe(KELVARA_EXECUTABLE, arguments, folders.Root(), checks).Run();
        if (baseline)
            Bench::FirstFrameProbe(options.baseline, arguments, folders.Root(), { checks.front() }).Run();

        std::vector<double> readResults, readLevels, read, firstFrame, exit, baselineFrame, baselineExit;
        for (int run = 0; run < options.runs; ++run) {
            auto start = Clock::now();
            results = ReadAll(folders.ResultFolder());
            auto between = Clock::now();
            levels = ReadAll(folders.LevelFolder());
            auto end = Clock::now();
            readResults.push_back(Milliseconds(between - start).count());
            readLevels.push_back(Milliseconds(end - between).count());
            read.push_back(Milliseconds(end - start).count());
            auto timing = probe.Run();
            firstFrame.push_back(Milliseconds(timing.toFirstFrame).count());
            exit.push_back(Milliseconds(timing.toExit).count());
            if (baseline) {
                timing = baseline->Run();
                baselineFrame.push_back(Milliseconds(timing.toFirstFrame).count());
                baselineExit.push_back(Milliseconds(timing.toExit).count());
            }
        }

        double bytes = Median(read), frame = Median(firstFrame);
        std::printf("median of %d runs, each after one warm-up run:\n", options.runs);
        std::printf("  reading the files' bytes        %8.1f ms  (%zu result files %.1f ms, %zu level and settings files %.1f ms; %.1f MB)\n",
            bytes, results.files, Median(readResults), levels.files, Median(readLevels), double(results.bytes + levels.bytes) / 1e6);
        std::printf("  start to the first frame        %8.1f ms  (to the exit %.1f ms)\n", frame, Median(exit));
        std::printf("  ratio                           %8.2f   (first frame / reading the bytes)\n", frame / bytes);
        if (baseline) {
            double before = Median(baselineFrame);
            std::printf("  baseline start to first frame   %8.1f ms  (to the exit %.1f ms; ratio %.2f)  %s\n", before, Median(baselineExit),
                before / bytes, options.baseline.c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
