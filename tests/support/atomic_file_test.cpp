/*
 * Exercises replaceFileContent and replaceFileWithCopyOf in a temporary folder. Each test writes
 * files, replaces one, then checks the result byte for byte. It also counts the folder's entries
 * to show that no temporary file stays behind, whether the call succeeds or throws.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "fakes/temp_dir.h"
#include "support/atomic_file.h"

// The replacement of a file's content, on every platform.
namespace vz {
namespace {

namespace fs = std::filesystem;

// Counts each entry directly inside folder, files and subfolders alike, without descending; the
// tests compare this count with the number of files they made.
std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ReplaceFileContent, TakesANameOfItsOwnAndLeavesWhatOthersPutBeside) {
    // The name another writer used (a fixed ".tmp" name), read-only.
    test::TempDir dir;
    dir.write("vurazavur.ini", "[SQL]\r\nSERVER=OLD\r\n");
    dir.write("vurazavur.ini.tmp", "someone else's");
    // Made read-only, so a replacement that reused this fixed name would either fail or overwrite
    // another writer's file.
    fs::permissions(dir / "vurazavur.ini.tmp", fs::perms::owner_read);

    replaceFileContent(dir / "vurazavur.ini", "[SQL]\r\nSERVER=NEW\r\n");
    replaceFileContent(dir / "vurazavur.ini", "[SQL]\r\nSERVER=NEWER\r\n");
    EXPECT_EQ(dir.read("vurazavur.ini"), "[SQL]\r\nSERVER=NEWER\r\n");
    EXPECT_EQ(dir.read("vurazavur.ini.tmp"), "someone else's");
    EXPECT_EQ(entries(dir.path()), 2u);   // no temporary file left
    fs::permissions(dir / "vurazavur.ini.tmp", fs::perms::owner_all);
}

TEST(ReplaceFileContent, AFileThatCannotBeReplacedStaysAsItWasWithNoTemporaryLeft) {
    test::TempDir dir;
    // A directory at the target name makes the replacement throw, and the directory must survive.
    fs::create_directory(dir / "report.json");   // a folder in the file's place
    EXPECT_THROW(replaceFileContent(dir / "report.json", "{}"), std::system_error);
    EXPECT_TRUE(fs::is_directory(dir / "report.json"));
    EXPECT_EQ(entries(dir.path()), 1u);
    EXPECT_THROW(replaceFileContent(dir / "missing" / "report.json", "{}"), std::system_error);
}

TEST(ReplaceFileWithCopyOf, CopiesAFileOfSeveralBlocksWhole) {
    test::TempDir dir;
    std::string content;
    // Appends "0,1,2,..." until the text passes 2,500,000 bytes.
    for (int i = 0; content.size() < 2'500'000; ++i) content += std::to_string(i) + ",";
    dir.write("work.bak", content);
    dir.write("zData_Demo.bak", "old");
    replaceFileWithCopyOf(dir / "zData_Demo.bak", dir / "work.bak");
    EXPECT_EQ(dir.read("zData_Demo.bak"), content);
    EXPECT_EQ(entries(dir.path()), 2u);
    // A missing source throws, and the target must not be created.
    EXPECT_THROW(replaceFileWithCopyOf(dir / "other.bak", dir / "missing.bak"), std::system_error);
    EXPECT_FALSE(fs::exists(dir / "other.bak"));
}

}  // namespace
}  // namespace vz
