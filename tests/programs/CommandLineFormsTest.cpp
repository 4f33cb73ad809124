// Every program takes an option's value after an equals sign as it does after a space.
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// "--name=value" as the two arguments "--name" "value".
std::vector<std::string> SpaceForm(const std::vector<std::string>& arguments)
{
    std::vector<std::string> split;
    for (const auto& argument : arguments) {
        auto equals = argument.find('=');
        if (argument.starts_with("--") && equals != std::string::npos) {
            split.push_back(argument.substr(0, equals));
            split.push_back(argument.substr(equals + 1));
        } else {
            split.push_back(argument);
        }
    }
    return split;
}

TEST(CommandLineFormsTest, EveryProgramTakesAValueAfterAnEqualsSignOrASpace)
{
    const char* binary = std::getenv("KELVARA_BINARY_DIR");
    const char* source = std::getenv("KELVARA_SOURCE_DIR");
    ASSERT_TRUE(binary && source) << "KELVARA_BINARY_DIR and KELVARA_SOURCE_DIR name the build and source trees";
    std::filesystem::path build = binary, tree = source;
    struct Case {
        std::filesystem::path program;
        // "{}" stands for a fresh folder of the run.
        std::vector<std::string> arguments;
        int status;
        // What shows that the values were taken: a text in the output, a file the run made.
        std::string said;
        std::string made;
    };
    const Case cases[] = {
        { build / "kelvara", { "--headless", "--frames=1", "--data-dir={}/data", "--lang=en" }, 0, "", "data/kelvara.log" },
        { build / "tools" / "kelvara-records", { "check", "--data-dir={}" }, 0, "0 record files, 0 unreadable\n", "" },
        { build / "tools" / "kelvara-levels",
            { "--content=" + (tree / "content").string(), "--template=" + (tree / "docs" / "levels.md.in").string(),
                "--check=" + (tree / "docs" / "levels.md").string() },
            0, " matches the ", "" },
        // 192.0.2.1 is a documentation address that no machine here owns: the start fails on the
        // address and port it was given.
        { build / "server" / "kelvara-players-server", { "--host=192.0.2.1", "--port=0", "--db={}/players.db", "--quiet" }, 1,
            "cannot listen on 192.0.2.1:0", "" },
        { build / "stress" / "kelvara-stress", { "--kills=0", "--level-kills=0", "--server-kills=0", "--seed=7", "--work={}/stress" }, 0,
            "kelvara-stress: seed 7, work folder ", "stress/save" },
    };
    for (const Case& c : cases) {
        for (bool equals : { true, false }) {
            SCOPED_TRACE(c.program.filename().string() + (equals ? " --opt=value" : " --opt value"));
            Testing::TemporaryFolder folder;
            std::vector<std::string> arguments;
            for (std::string argument : c.arguments) {
                if (auto at = argument.find("{}"); at != std::string::npos)
                    argument.replace(at, 2, folder.path.string());
                arguments.push_back(argument);
            }
            auto outcome = Testing::RunProgram(c.program, equals ? arguments : SpaceForm(arguments), folder.path);
            EXPECT_EQ(outcome.status, c.status) << outcome.err;
            if (!c.said.empty()) {
                EXPECT_NE((outcome.out + outcome.err).find(c.said), std::string::npos) << outcome.out << outcome.err;
            }
            if (!c.made.empty()) {
                EXPECT_TRUE(std::filesystem::exists(folder.path / c.made)) << c.made;
            }
        }
    }
}

}
