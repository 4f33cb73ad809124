/*
 * Command line tool that writes the level document or checks that an existing one is up to date.
 * Run parses the options, loads the levels, reads the template and has LevelsDoc fill it in, and
 * only then writes the result or compares it with a file. Both modes share everything up to the
 * rendered text, so a check compares against exactly what a write would produce. Exit code 0 means
 * success, 1 that the levels, the template's placeholders or the checked document are at fault,
 * and 2 wrong use or a file or folder that cannot be used.
 */
#include "tools/levels/LevelsTool.h"

#include "app/core/CoreModule.h"
#include "app/progression/TrainingController.h"
#include "app/store/SaveController.h"
#include "engine/assets/Resources.h"
#include "engine/cli/Parser.h"
#include "engine/core/Log.h"
#include "engine/core/Result.h"
#include "engine/ui/EngineTypes.h"
#include "tools/levels/LevelsDoc.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Levels {

namespace {

struct Options {
    std::string content = "content";
    std::string templateFile = "docs/levels.md.in";
    // Optional, so that Run can tell an option that was not given from one that was.
    std::optional<std::string> output;
    std::optional<std::string> check;
    bool help = false;
};

// Documents and templates are a few kilobytes; anything this large is not one.
constexpr std::size_t MAX_TEXT_SIZE = 16 * 1024 * 1024;

std::string Reason(int error) { return std::strerror(error); }

// The whole of a regular file, or why it cannot be read.
Engine::Result<std::string> ReadText(const std::filesystem::path& file)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the check
    // for a regular file below then turns the pipe away.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Engine::MakeError("cannot read " + file.string() + ": " + Reason(errno));
    struct stat status { };
    // Asks about the open descriptor, not the path, so the answer is about the very file that is
    // read below.
    if (::fstat(fd, &status) != 0) {
        // Saved first, because close may change errno before the message is built.
        int error = errno;
        ::close(fd);
        return Engine::MakeError("cannot read " + file.string() + ": " + Reason(error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return Engine::MakeError("cannot read " + file.string() + ": " + (S_ISDIR(status.st_mode) ? Reason(EISDIR) : "not a regular file"));
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; nothing is lost, so it is tried
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int error = errno;
            ::close(fd);
            return Engine::MakeError("cannot read " + file.string() + ": " + Reason(error));
        }
        if (got == 0)
            break;
        text.append(buffer, std::size_t(got));
        // Checked after each block, so memory use stays within one buffer of the limit even if the
        // file grows while it is read. A file of exactly 16 MiB still passes.
        if (text.size() > MAX_TEXT_SIZE) {
            ::close(fd);
            return Engine::MakeError("cannot read " + file.string() + ": larger than 16 MiB");
        }
    }
    ::close(fd);
    return text;
}

Cli::Wording Wording()
{
    Cli::Wording wording;
    wording.missingValue = "'{}' needs a value";
    wording.emptyValue = "'{}' needs a value";
    return wording;
}

constexpr const char* SYNOPSIS = "kelvara-levels [--content DIR] [--template FILE] (--output FILE | --check FILE)";

// Ties each option to a field of `options`, which must live as long as the parser uses it. Run and
// Usage both call this, so the help text and the accepted options stay the same.
void Describe(Cli::Parser& parser, Options& options)
{
    parser.Value("--content", "DIR", options.content, "the content folder whose Trainings/ holds the levels (default: content)")
        .Value("--template", "FILE", options.templateFile, "the explanation with its placeholders (default: docs/levels.md.in)")
        .Value("--output", "FILE", options.output, "writes the document")
        .Value("--check", "FILE", options.check, "exits 1 when FILE differs from what --output would write")
        .Flag("-h,--help", options.help, "this text");
}

}

std::string LevelsTool::Usage()
{
    // Serves only to describe the options; nothing is parsed into it.
    Options options;
    Cli::Parser parser("kelvara-levels", SYNOPSIS, Wording());
    Describe(parser, options);
    return parser.Help();
}

int LevelsTool::Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    Options options;
    Cli::Parser parser("kelvara-levels", SYNOPSIS, Wording());
    Describe(parser, options);
    // Wrong use is told in one line; the whole usage is for --help.
    auto refuse = [&](const std::string& what) {
        err << parser.ErrorLine(what);
        return 2;
    };
    if (auto parsed = parser.Parse(arguments); !parsed)
        return refuse(parsed.GetError().message);
    if (options.help) {
        out << parser.Help();
        return 0;
    }
    // Equal means that both were given or neither was, and both cases are refused.
    if (options.output.has_value() == options.check.has_value())
        return refuse("give one of --output and --check");

    auto folder = std::filesystem::path(options.content) / "Trainings";
    if (!std::filesystem::is_directory(folder)) {
        err << "kelvara-levels: no level folder at " << folder.string() << "\n";
        return 2;
    }
    // The loader leaves out a file it cannot read and logs why; here any such line fails the run,
    // since the table would otherwise quietly lack a level.
    std::vector<std::string> problems;
    // The lines are collected by the sink and printed below with the tool's name, so the echo
    // would show them twice.
    Engine::Log::SetEchoToStderr(false);
    // The sink is in place before types are registered and levels loaded, so problems from either
    // step count. Everything other than Info is kept.
    int sink = Engine::Log::AddSink([&](Engine::LogLevel level, std::string_view line) {
        if (level != Engine::LogLevel::Info)
            problems.emplace_back(line);
    });
    Engine::RegisterEngineTypes();
    CoreModule::RegisterTypes();
    // LoadCatalogue takes no path, so the content root has to be set before it is called.
    Engine::Resources::SetContentRoot(options.content);
    auto levels = Controller::Save::SaveController::LoadCatalogue();
    // The sink writes to the local `problems`, so it must be gone before this function returns.
    Engine::Log::RemoveSink(sink);
    for (auto& problem : problems)
        err << "kelvara-levels: " << problem << "\n";
    if (!problems.empty())
        return 1;
    if (levels.empty()) {
        err << "kelvara-levels: no levels in " << folder.string() << "\n";
        return 1;
    }

    auto text = ReadText(options.templateFile);
    if (!text) {
        err << "kelvara-levels: " << text.GetError().message << "\n";
        return 2;
    }
    const auto& grants = Controller::TrainingController::START_GRANTS;
    LevelsDoc doc(levels, std::vector<int>(grants.begin(), grants.end()));
    auto rendered = doc.Render(*text);
    if (!rendered) {
        err << "kelvara-levels: " << options.templateFile << ": " << rendered.GetError().message << "\n";
        return 1;
    }

    if (options.check) {
        auto written = ReadText(*options.check);
        if (!written) {
            err << "kelvara-levels: " << written.GetError().message << "\n";
            return 2;
        }
        // Compared byte for byte: a different line ending or a missing final newline counts as a
        // mismatch.
        if (*written != *rendered) {
            err << "kelvara-levels: " << *options.check << " does not match the level files in "
                << folder.string() << "; regenerate it with `" << REGENERATE << "`\n";
            return 1;
        }
        out << *options.check << " matches the " << levels.size() << " levels\n";
        return 0;
    }
    // Opened only after rendering has succeeded, so a faulty template leaves the old document
    // untouched. Binary mode writes the bytes unchanged, as a later --check will compare them.
    std::ofstream file(*options.output, std::ios::binary | std::ios::trunc);
    file << *rendered;
    // Closing flushes what is still buffered, so a failure such as a full disk shows in the test
    // below. Tested before the close, it could be missed.
    file.close();
    if (!file) {
        err << "kelvara-levels: cannot write " << *options.output << "\n";
        return 2;
    }
    out << "wrote " << *options.output << " (" << levels.size() << " levels)\n";
    return 0;
}

}
