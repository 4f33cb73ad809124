/*
 * Checks RegularFile::Read, which gives a file's text up to a cap or an error, and SizeText, which
 * words a cap. The cases cover the cap's edge, entries that are no regular file, and a missing
 * file, comparing both the message and the Failure written through the optional pointer.
 */
#include "engine/services/RegularFile.h"
#include "tests/fixtures/OddFiles.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using Engine::RegularFile;

TEST(RegularFileTest, ReadsARegularFileUpToTheCapWhole)
{
    Testing::TemporaryFolder folder;
    auto file = folder.path / "notes.txt";
    // Exactly as long as the cap, which is still allowed; the next case starts at 1025 bytes.
    std::ofstream(file, std::ios::binary) << std::string(1024, 'x');
    auto text = RegularFile::Read(file, 1024);
    ASSERT_TRUE(text) << text.GetError().message;
    EXPECT_EQ(*text, std::string(1024, 'x'));

    std::ofstream(file, std::ios::binary | std::ios::trunc);
    // An empty file is a success with empty text, not a failure.
    EXPECT_EQ(RegularFile::Read(file, 1024).Value(), "");
}

TEST(RegularFileTest, RefusesWhatIsNoRegularFileOrTooLargeWithoutBlocking)
{
    Testing::TemporaryFolder folder;
    auto file = folder.path / "notes.txt";
    Testing::ForEachOddFile(file, 1025, [&](const Testing::OddFile& odd) {
        RegularFile::Failure failure {};
        auto text = RegularFile::Read(file, 1024, "the notes", &failure);
        ASSERT_FALSE(text) << odd.kind;
        // rfind from position 0 can match only at the start, so the message may go on after the
        // reason.
        EXPECT_EQ(text.GetError().message.rfind("cannot read the notes " + file.string() + ": " + odd.reason, 0), 0u)
            << odd.kind << ": " << text.GetError().message;
        EXPECT_EQ(text.GetError().message.find('\n'), std::string::npos);
        EXPECT_EQ(failure, odd.kind == "oversized" ? RegularFile::Failure::TooLarge : RegularFile::Failure::NotRegular) << odd.kind;
    });
}

TEST(RegularFileTest, AMissingFileIsToldApartFromAnUnreadableOne)
{
    Testing::TemporaryFolder folder;
    RegularFile::Failure failure {};
    auto text = RegularFile::Read(folder.path / "absent", 1024, {}, &failure);
    ASSERT_FALSE(text);
    EXPECT_EQ(failure, RegularFile::Failure::Missing);
    EXPECT_EQ(text.GetError().message, "cannot read " + (folder.path / "absent").string() + ": No such file or directory");
}

TEST(RegularFileTest, CapsAreWrittenInTheirLargestWholeUnit)
{
    EXPECT_EQ(RegularFile::SizeText(1 << 20), "1 MiB");
    EXPECT_EQ(RegularFile::SizeText(4 << 20), "4 MiB");
    EXPECT_EQ(RegularFile::SizeText(64 << 10), "64 KiB");
    // 1000 is no multiple of 1024, so it stays in bytes, while 64 << 10 is 65536 and divides into
    // 64 KiB.
    EXPECT_EQ(RegularFile::SizeText(1000), "1000 bytes");
}
