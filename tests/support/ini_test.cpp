/*
 * Tests _ReadIni, _WriteIni and readSettings against files written into a fresh temporary folder.
 * The checks cover lookup of sections and keys without regard to case, and writes that change only
 * one line. They also cover the encodings a file may arrive in (UTF-16, CR-only line ends,
 * Windows-1250, UTF-8), the defaults readSettings applies, and problems passed to a reporter that
 * a helper class registers for the test's lifetime.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "fakes/temp_dir.h"
#include "support/ini.h"
#include "support/settings.h"

namespace vz {
namespace {

// Each test gets its own temporary folder; ini holds the path text of vurazavur.ini inside it,
// which every call below takes.
class IniTest : public ::testing::Test {
protected:
    test::TempDir dir;
    const std::string ini = (dir / "vurazavur.ini").string();
};

TEST_F(IniTest, ReadsSectionsAndKeysWithoutRegardToCase) {
    // The file starts with the UTF-8 byte order mark and uses lower-case names, spaces around "="
    // and a repeated USER key; the reader must look past all of these.
    dir.write("vurazavur.ini", "\xEF\xBB\xBF[sql]\r\nserver = SRV\\SQLEXPRESS\r\nUSER=sa\r\nUSER=druhy\r\n[AutoStart]\r\nuser=zemo\r\n");
    EXPECT_EQ(_ReadIni("SQL", "SERVER", ini), "SRV\\SQLEXPRESS");
    EXPECT_EQ(_ReadIni("Sql", "User", ini), "sa");  // a key written twice reads as its first line
    EXPECT_EQ(_ReadIni("AUTOSTART", "USER", ini), "zemo");
    EXPECT_EQ(_ReadIni("AUTOSTART", "PASSWORD", ini), "");
    // A file that does not exist reads as an empty value, not an error.
    EXPECT_EQ(_ReadIni("SQL", "SERVER", (dir / "missing.ini").string()), "");
}

TEST_F(IniTest, WriteChangesOnlyThatLineAndNothingWhenUnchanged) {
    const std::string original = "; nastavení\r\n[SQL]\r\nServer = STARY\r\nbackup=0\r\n\r\n[DEBUG]\r\nPriorita=9";
    dir.write("vurazavur.ini", original);
    // Writing the value already present must leave every byte alone, including the missing final
    // line end.
    EXPECT_TRUE(_WriteIni("sql", "SERVER", "STARY", ini));
    EXPECT_EQ(dir.read("vurazavur.ini"), original);

    // Only the value changes: the key's own spelling "Server", its spaces and the CR LF line ends
    // stay as they were.
    EXPECT_TRUE(_WriteIni("sql", "SERVER", "NOVY\\SQL2017", ini));
    EXPECT_EQ(dir.read("vurazavur.ini"),
              "; nastavení\r\n[SQL]\r\nServer = NOVY\\SQL2017\r\nbackup=0\r\n\r\n[DEBUG]\r\nPriorita=9");
    EXPECT_EQ(_ReadIni("SQL", "SERVER", ini), "NOVY\\SQL2017");

    EXPECT_TRUE(_WriteIni("DEBUG", "Novy", "1", ini));
    EXPECT_EQ(_ReadIni("debug", "novy", ini), "1");
    EXPECT_EQ(_ReadIni("DEBUG", "Priorita", ini), "9");
}

TEST_F(IniTest, WriteCreatesTheFileAndTheSection) {
    EXPECT_TRUE(_WriteIni("SQL", "SERVER", "SRV", ini));
    // A file made from nothing gets bare LF line ends.
    EXPECT_EQ(dir.read("vurazavur.ini"), "[SQL]\nSERVER=SRV\n");
}

TEST_F(IniTest, ConfigurationDefaults) {
    struct Case {
        std::string value;
        int timeout;
    };
    // Empty, non-numeric, zero and trailing-junk values all fall back to 7000; only "600" is
    // taken.
    for (const Case& c : {Case{"", 7000}, Case{"abc", 7000}, Case{"0", 7000}, Case{"12x", 7000}, Case{"600", 600}}) {
        dir.write("vurazavur.ini", c.value.empty() ? "" : "[SQL]\nCommandTimeout=" + c.value + "\n");
        EXPECT_EQ(readSettings(ini).commandTimeout, c.timeout) << c.value;
    }
    // Only "0" turns backup off; any other text, even "no", leaves it on.
    for (const auto& [value, on] : std::vector<std::pair<std::string, bool>>{{"0", false}, {"1", true}, {"no", true}}) {
        dir.write("vurazavur.ini", "[SQL]\nbackup=" + value + "\n");
        EXPECT_EQ(readSettings(ini).backup, on) << value;
    }
    dir.write("vurazavur.ini", "");
    EXPECT_TRUE(readSettings(ini).backup);
    EXPECT_FALSE(readSettings(ini).bezVlakna);
    EXPECT_FALSE(readSettings(ini).neSluzba);
    EXPECT_FALSE(readSettings(ini).bezRestore);
    EXPECT_EQ(readSettings(ini).priorita, "");
    // The later lower-case bezvlakna=2 is ignored, because the first line of a key wins.
    dir.write("vurazavur.ini", "[SQL]\nBEZVLAKNA=1\nNESLUZBA=1\nBEZRESTORE=1\nbezvlakna=2\n[DEBUG]\nPRIORITA=9\n");
    EXPECT_TRUE(readSettings(ini).bezVlakna);
    EXPECT_TRUE(readSettings(ini).neSluzba);
    EXPECT_TRUE(readSettings(ini).bezRestore);
    EXPECT_EQ(readSettings(ini).priorita, "9");
}

// Collects what the reader reports while the test runs.
class IniProblems {
public:
    // Registers with this as the key, so the destructor removes the same reporter before reported
    // is destroyed.
    IniProblems() { setIniProblemReporter(this, [this](const std::string& p) { reported.push_back(p); }); }
    ~IniProblems() { clearIniProblemReporter(this); }
    bool has(const std::string& fragment) const {
        for (const auto& p : reported)
            if (p.find(fragment) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> reported;
};

std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    // Puts each ASCII byte before a zero byte, after the FF FE mark, which gives little-endian
    // UTF-16.
    for (const char c : ascii) out += std::string{c, '\0'};
    return out;
}

TEST_F(IniTest, ReadsAndWritesTheFormsAWindowsKitMayCarry) {
    // UTF-16 with its mark: read, and written back as UTF-16.
    dir.write("vurazavur.ini", utf16le("[SQL]\r\nSERVER=SRV\r\n[AUTOSTART]\r\nUSER=zemo\r\n"));
    EXPECT_EQ(_ReadIni("SQL", "SERVER", ini), "SRV");
    EXPECT_TRUE(_WriteIni("SQL", "USER", "sa", ini));
    // The new key lands at the end of [SQL], before [AUTOSTART], and the file is still UTF-16.
    EXPECT_EQ(dir.read("vurazavur.ini"), utf16le("[SQL]\r\nSERVER=SRV\r\nUSER=sa\r\n[AUTOSTART]\r\nUSER=zemo\r\n"));
    EXPECT_EQ(_ReadIni("AUTOSTART", "USER", ini), "zemo");

    // CR alone ends lines like CR LF; a write lands in its section and keeps the line ends.
    dir.write("vurazavur.ini", "[SQL]\rSERVER=SRV\r[AUTOSTART]\rUSER=zemo\r");
    EXPECT_EQ(_ReadIni("SQL", "SERVER", ini), "SRV");
    EXPECT_TRUE(_WriteIni("SQL", "USER", "sa", ini));
    EXPECT_EQ(dir.read("vurazavur.ini"), "[SQL]\rSERVER=SRV\rUSER=sa\r[AUTOSTART]\rUSER=zemo\r");
    EXPECT_EQ(_ReadIni("AUTOSTART", "USER", ini), "zemo");
}

TEST_F(IniTest, AWindows1250FileIsReadAndWrittenInItsOwnCodePage) {
    // "Účetnictví Šťastný" in Windows-1250, as Windows tools write a Czech kit's file.
    const std::string name1250 = "\xDA\xE8" "etnictv\xED \x8A\x9D" "astn\xFD";
    dir.write("vurazavur.ini", "[SQL]\r\nRei_DATABAZE=" + name1250 + "\r\nSERVER=SRV\r\n");
    EXPECT_EQ(_ReadIni("SQL", "Rei_DATABAZE", ini), "Účetnictví Šťastný");
    EXPECT_TRUE(_WriteIni("SQL", "SERVER", "Žďár", ini));
    // Only the changed line differs, and its new value is stored in the same code page as the
    // rest.
    EXPECT_EQ(dir.read("vurazavur.ini"), "[SQL]\r\nRei_DATABAZE=" + name1250 + "\r\nSERVER=\x8E\xEF\xE1r\r\n");

    // A value the code page cannot hold turns the file into UTF-8 with its mark; nothing is lost.
    EXPECT_TRUE(_WriteIni("SQL", "SERVER", "服务器", ini));
    // The whole file, including the name that was in Windows-1250, is rewritten as UTF-8 behind
    // the mark.
    EXPECT_EQ(dir.read("vurazavur.ini"), "\xEF\xBB\xBF[SQL]\r\nRei_DATABAZE=Účetnictví Šťastný\r\nSERVER=服务器\r\n");
    EXPECT_EQ(_ReadIni("SQL", "Rei_DATABAZE", ini), "Účetnictví Šťastný");

    // Valid UTF-8 without a mark stays UTF-8.
    dir.write("vurazavur.ini", "[SQL]\nRei_DATABAZE=Účetnictví\n");
    EXPECT_EQ(_ReadIni("SQL", "Rei_DATABAZE", ini), "Účetnictví");
    EXPECT_TRUE(_WriteIni("SQL", "SERVER", "Žďár", ini));
    EXPECT_EQ(dir.read("vurazavur.ini"), "[SQL]\nRei_DATABAZE=Účetnictví\nSERVER=Žďár\n");
}

TEST_F(IniTest, WhatCannotBeReadIsSkippedAndReported) {
    IniProblems problems;
    // The explicit length 16 keeps the embedded NUL; the C-string constructor would stop at it.
    dir.write("vurazavur.ini", std::string("[SQL]\nA=1\0x\nB=2\n", 16));
    EXPECT_EQ(_ReadIni("SQL", "B", ini), "2");
    EXPECT_TRUE(problems.has("znak NUL na řádku 2"));
    EXPECT_TRUE(problems.has(ini));

    problems.reported.clear();
    dir.write("vurazavur.ini", "[SQL]\nA=1\n[\n[AUTOSTART]\nUSER=zemo\n");
    EXPECT_EQ(_ReadIni("AUTOSTART", "USER", ini), "zemo");
    EXPECT_EQ(_ReadIni("SQL", "A", ini), "1");
    EXPECT_TRUE(problems.has("řádek 3 \"[\" není název sekce"));
    // Reported once for the file as it stands, not at every reading.
    EXPECT_EQ(problems.reported.size(), 1u);
    EXPECT_TRUE(_WriteIni("SQL", "B", "2", ini));
    // A write keeps the unreadable "[" line where it stood.
    EXPECT_EQ(dir.read("vurazavur.ini"), "[SQL]\nA=1\nB=2\n[\n[AUTOSTART]\nUSER=zemo\n");
}

}  // namespace
}  // namespace vz
