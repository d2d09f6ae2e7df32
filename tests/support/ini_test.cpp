#include <gtest/gtest.h>

#include "fakes/temp_dir.h"
#include "support/config.h"
#include "support/ini.h"
#include "support/unit_vars.h"

namespace vz {
namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override { SouborIni = (dir / "vurazavur.ini").string(); }
    test::TempDir dir;
};

TEST_F(IniTest, ReadsSectionsAndKeysWithoutRegardToCase) {
    dir.write("vurazavur.ini", "\xEF\xBB\xBF[sql]\r\nserver = SRV\\SQLEXPRESS\r\nUSER=sa\r\nUSER=druhy\r\n[AutoStart]\r\nuser=zemo\r\n");
    EXPECT_EQ(_ReadIni("SQL", "SERVER"), "SRV\\SQLEXPRESS");
    EXPECT_EQ(_ReadIni("Sql", "User"), "sa");  // a key written twice reads as its first line
    EXPECT_EQ(_ReadIni("AUTOSTART", "USER"), "zemo");
    EXPECT_EQ(_ReadIni("AUTOSTART", "PASSWORD"), "");
    EXPECT_EQ(_ReadIni("SQL", "SERVER", (dir / "missing.ini").string()), "");
}

TEST_F(IniTest, WriteChangesOnlyThatLineAndNothingWhenUnchanged) {
    const std::string original = "; nastavení\r\n[SQL]\r\nServer = STARY\r\nbackup=0\r\n\r\n[DEBUG]\r\nPriorita=9";
    dir.write("vurazavur.ini", original);
    EXPECT_TRUE(_WriteIni("sql", "SERVER", "STARY"));
    EXPECT_EQ(dir.read("vurazavur.ini"), original);

    EXPECT_TRUE(_WriteIni("sql", "SERVER", "NOVY\\SQL2017"));
    EXPECT_EQ(dir.read("vurazavur.ini"),
              "; nastavení\r\n[SQL]\r\nServer = NOVY\\SQL2017\r\nbackup=0\r\n\r\n[DEBUG]\r\nPriorita=9");
    EXPECT_EQ(_ReadIni("SQL", "SERVER"), "NOVY\\SQL2017");

    EXPECT_TRUE(_WriteIni("DEBUG", "Novy", "1"));
    EXPECT_EQ(_ReadIni("debug", "novy"), "1");
    EXPECT_EQ(_ReadIni("DEBUG", "Priorita"), "9");
}

TEST_F(IniTest, WriteCreatesTheFileAndTheSection) {
    EXPECT_TRUE(_WriteIni("SQL", "SERVER", "SRV"));
    EXPECT_EQ(dir.read("vurazavur.ini"), "[SQL]\nSERVER=SRV\n");
}

TEST_F(IniTest, ConfigurationDefaults) {
    struct Case {
        std::string value;
        int timeout;
    };
    for (const Case& c : {Case{"", 7000}, Case{"abc", 7000}, Case{"0", 7000}, Case{"12x", 7000}, Case{"600", 600}}) {
        dir.write("vurazavur.ini", c.value.empty() ? "" : "[SQL]\nCommandTimeout=" + c.value + "\n");
        EXPECT_EQ(config::commandTimeout(), c.timeout) << c.value;
    }
    for (const auto& [value, on] : std::vector<std::pair<std::string, bool>>{{"0", false}, {"1", true}, {"no", true}}) {
        dir.write("vurazavur.ini", "[SQL]\nbackup=" + value + "\n");
        EXPECT_EQ(config::backup(), on) << value;
    }
    dir.write("vurazavur.ini", "");
    EXPECT_TRUE(config::backup());
    EXPECT_FALSE(config::bezVlakna());
    EXPECT_FALSE(config::neSluzba());
    EXPECT_FALSE(config::bezRestore());
    EXPECT_EQ(config::priorita(), "");
    dir.write("vurazavur.ini", "[SQL]\nBEZVLAKNA=1\nNESLUZBA=1\nBEZRESTORE=1\nbezvlakna=2\n[DEBUG]\nPRIORITA=9\n");
    EXPECT_TRUE(config::bezVlakna());
    EXPECT_TRUE(config::neSluzba());
    EXPECT_TRUE(config::bezRestore());
    EXPECT_EQ(config::priorita(), "9");
}

}  // namespace
}  // namespace vz
