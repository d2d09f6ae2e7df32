/*
 * Tests for the work folder named by WORKFOLDER in the SQL section. Startup stores the folder in
 * FTemp2 and leaves it with owner-only permissions. When the path is a symbolic link or belongs to
 * another user, FTemp2 stays empty and the log gives the reason. The fixture puts the current
 * directory back after each test. defaultWorkFolder is checked against XDG_CACHE_HOME.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/startup.h"
#include "fakes/test_app.h"
#include "fakes/test_platform.h"
#include "platform/private_folder.h"

// The configurable, private work folder; on Windows the program keeps its fixed folder instead.
namespace vz {
namespace {


class WorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override { cwd_ = std::filesystem::current_path(); }
    void TearDown() override { std::filesystem::current_path(cwd_); }

private:
    std::filesystem::path cwd_;
};

TEST_F(WorkFolderTest, IsPrivateAndAFolderSomebodyElseControlsIsRefused) {
    namespace fs = std::filesystem;
    test::TestApp t(false);
    t.writeIni("[SQL]\nWORKFOLDER=" + (t.dir / "work").string() + "\n");
    t.app->startup.initialize({}, test::kBuildStamp);
    EXPECT_EQ(t.app->state.FTemp2, (t.dir / "work").string());
    // Masking with perms::all drops the file type bits, so the check demands exactly read, write
    // and execute for the owner and nothing for group or others.
    EXPECT_EQ(fs::status(t.dir / "work").permissions() & fs::perms::all, fs::perms::owner_all);

    fs::create_directory(t.dir / "elsewhere");
    // The link's target is a folder the test user owns, so the refusal below comes from the link
    // itself, not from ownership.
    fs::create_directory_symlink(t.dir / "elsewhere", t.dir / "linked");
    t.writeIni("[SQL]\nWORKFOLDER=" + (t.dir / "linked").string() + "\n");
    t.app->startup.initialize({}, test::kBuildStamp);
    EXPECT_EQ(t.app->state.FTemp2, "");
    EXPECT_NE(t.dir.readLog("vurazavur.log").find("Pracovní složku " + (t.dir / "linked").string() + " nelze použít: je to odkaz"),
              std::string::npos);

    // Another user's folder: only root can make one here.
    if (::geteuid() != 0) return;
    // Hands the folder to a non-root user and group, which needs root; that is why the test
    // returns above for anyone else.
    ASSERT_EQ(::chown((t.dir / "elsewhere").c_str(), 65534, 65534), 0);
    t.writeIni("[SQL]\nWORKFOLDER=" + (t.dir / "elsewhere").string() + "\n");
    t.app->startup.initialize({}, test::kBuildStamp);
    EXPECT_EQ(t.app->state.FTemp2, "");
    EXPECT_NE(t.dir.readLog("vurazavur.log").find("nelze použít: patří jinému uživateli"), std::string::npos);
}

TEST(WorkFolder, DefaultIsInTheUsersCacheFolder) {
    test::ScopedEnvironment cache("XDG_CACHE_HOME", "/home/someone/.cache");
    // The default folder is XDG_CACHE_HOME joined with vurazavur.
    EXPECT_EQ(defaultWorkFolder(), std::filesystem::path("/home/someone/.cache/vurazavur"));
}

}  // namespace
}  // namespace vz
