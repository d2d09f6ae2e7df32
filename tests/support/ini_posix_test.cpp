#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "fakes/file_size_limit.h"
#include "fakes/temp_dir.h"
#include "support/ini.h"

// What the configuration file's writing promises where POSIX file limits and modes exist.
namespace vz {
namespace {

class IniPosixTest : public ::testing::Test {
protected:
    test::TempDir dir;
    const std::string ini = (dir / "vurazavur.ini").string();
};

TEST_F(IniPosixTest, AFailedWriteLeavesTheFileAsItWas) {
    // A file size limit makes every write past 4 KiB fail, as a full disk does.
    const std::string original = "[SQL]\r\nSERVER=SRV\r\nRei_DATABAZE=FIRMA\r\n[AUTOSTART]\r\nUSER=admin\r\nPASSWORD=Tajne#1\r\n; " +
                                 std::string(5000, 'x') + "\r\n";
    dir.write("vurazavur.ini", original);
    bool failed = false;
    try {
        const test::FileSizeLimit limit(4096);
        _WriteIni("SQL", "SERVER", "NOVY\\SQL2017", ini);
    } catch (const std::runtime_error&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(dir.read("vurazavur.ini"), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left

    EXPECT_TRUE(_WriteIni("SQL", "SERVER", "NOVY", ini));
    EXPECT_EQ(_ReadIni("AUTOSTART", "PASSWORD", ini), "Tajne#1");
}

TEST_F(IniPosixTest, ANewFileIsReadableByItsOwnerOnlyAndAnOldOneKeepsItsMode) {
    namespace fs = std::filesystem;
    EXPECT_TRUE(_WriteIni("AUTOSTART", "PASSWORD", "Tajne#1", ini));
    EXPECT_EQ(fs::status(ini).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(_WriteIni("AUTOSTART", "PASSWORD", "Jine#2", ini));
    EXPECT_EQ(fs::status(ini).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniPosixTest, ALinkInTheFilesPlaceIsWrittenThroughOrRefusedNeverReplaced) {
    namespace fs = std::filesystem;
    // A configuration shared by two program folders: the link stays and its file changes.
    fs::create_directory(dir / "shared");
    dir.write("shared/vurazavur.ini", "[SQL]\r\nSERVER=OLD\r\n");
    fs::create_symlink(dir / "shared" / "vurazavur.ini", ini);
    EXPECT_TRUE(_WriteIni("SQL", "SERVER", "NEW", ini));
    EXPECT_TRUE(fs::is_symlink(ini));
    EXPECT_EQ(dir.read("shared/vurazavur.ini"), "[SQL]\r\nSERVER=NEW\r\n");
    EXPECT_EQ(_ReadIni("SQL", "SERVER", ini), "NEW");

    // A link that leads nowhere is refused with the reason, and stays as it was.
    fs::remove(dir / "shared" / "vurazavur.ini");
    try {
        _WriteIni("SQL", "SERVER", "OTHER", ini);
        ADD_FAILURE() << "the write went on";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("je odkaz na soubor, který nelze najít"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_symlink(ini));
    EXPECT_FALSE(fs::exists(dir / "shared" / "vurazavur.ini"));
}

}  // namespace
}  // namespace vz
