/*
 * Checks the order in which the content folder is looked for, using small directory trees built in
 * temporary folders. Find receives the option, the environment value, the executable's path and
 * the compiled-in path as arguments, so the cases need neither a real installation nor a changed
 * environment.
 */
#include "app/main/ContentDirectory.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Main {

namespace {

// An installed tree: <prefix>/bin/kelvara and, when `withContent`, the content folder at the
// installed place relative to bin/.
struct InstalledTree {
    // The content path is worked out even when the folder is not created, so a test can put
    // something else in that place.
    explicit InstalledTree(bool withContent)
    {
        std::filesystem::create_directories(folder.path / "bin");
        executable = folder.path / "bin" / "kelvara";
        std::ofstream(executable) << "";
        // Normalising removes the step out of bin/, so the path can be compared with one written
        // directly from the prefix.
        content = (folder.path / "bin" / ContentDirectory::InstalledRelativePath()).lexically_normal();
        if (withContent)
            std::filesystem::create_directories(content / "scenes");
    }

    Testing::TemporaryFolder folder { "kelvara-content" };
    std::filesystem::path executable;
    std::filesystem::path content;
};

}

TEST(ContentDirectoryTest, InstalledContentLiesBelowThePrefixNextToBin)
{
    InstalledTree tree(true);
    EXPECT_EQ(tree.content, tree.folder.path / "share" / "kelvara" / "content");
}

TEST(ContentDirectoryTest, OptionThenEnvironmentThenInstalledContentThenTheCompiledInPath)
{
    // Both trees have an executable but only one has content, so the last step depends on the
    // folder being there and not on the program.
    InstalledTree installed(true);
    InstalledTree bare(false);
    const std::filesystem::path compiledIn = "/src/kelvara/content";
    struct Case {
        const char* name;
        std::filesystem::path option;
        const char* environment;
        std::filesystem::path executable;
        // A null environment means the variable is not set, and an empty one is treated the same
        // way. The option and environment paths do not exist on disk, yet they are returned as
        // given: an explicit choice is not checked here.
        std::filesystem::path expected;
    } cases[] = {
        { "option first", "/opt/mine", "/from/env", installed.executable, "/opt/mine" },
        { "environment next", "", "/from/env", installed.executable, "/from/env" },
        { "empty environment skipped", "", "", installed.executable, installed.content },
        { "installed beside the executable", "", nullptr, installed.executable, installed.content },
        { "build tree without installed content", "", nullptr, bare.executable, compiledIn },
        { "executable unknown", "", nullptr, "", compiledIn },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentDirectory::Find(c.option, c.environment, c.executable, compiledIn), c.expected) << c.name;
}

TEST(ContentDirectoryTest, AFileWhereTheContentFolderWouldBeIsNotContent)
{
    InstalledTree tree(false);
    // Opening a file for writing does not create its parent folders, so they have to exist first.
    std::filesystem::create_directories(tree.content.parent_path());
    std::ofstream(tree.content) << "not a folder";
    EXPECT_EQ(ContentDirectory::Find("", nullptr, tree.executable, "/src/content"), "/src/content");
}

TEST(ContentDirectoryTest, RunningExecutableIsThisTestProgram)
{
    std::filesystem::path executable = ContentDirectory::RunningExecutable();
    EXPECT_TRUE(executable.is_absolute());
    // The name is that of the test binary, so renaming the build target breaks this check.
    EXPECT_EQ(executable.filename(), "main_tests");
}

}
