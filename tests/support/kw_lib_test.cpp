/*
 * Tests KwLib through a FakeOs and a ScriptedUi, with a Log that writes into a temporary folder.
 * The fixture wires these together, and each test calls one library function. Each test then
 * checks its result, the files on disk, the messages the window received and the entry lines in
 * the log. The areas covered are tree deletion, zip extraction (with archives built or damaged
 * through libzip), program start, registry and file-version lookup, and the local address. One
 * test swaps in the real platform to run an actual process.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "fakes/fake_os.h"
#include "fakes/scripted_ui.h"
#include "fakes/temp_dir.h"
#include "fakes/test_platform.h"
#include "platform/platform_os.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/settings.h"

namespace vz {
namespace {
namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

class KwLibTest : public ::testing::Test {
protected:
    // The log holds settings by pointer, so priorita is set here before any test logs; log
    // messages go to the scripted window.
    void SetUp() override {
        settings.priorita = "9";
        log.setUi(&ui);
    }
    // The log named by the base path dir/"vurazavur" is read back as vurazavurA.log, and logHas
    // searches it for a fragment.
    std::string logText() const { return dir.readLog("vurazavurA.log"); }
    bool logHas(const std::string& text) const { return logText().find(text) != std::string::npos; }

    test::TempDir dir;
    test::ScriptedUi ui;
    test::FakeOs os;
    Settings settings;
    // Members are built in declaration order, so dir, ui, os and settings already exist when log
    // and then lib are constructed from them.
    Log log{dir / "vurazavur", &settings};
    KwLib lib{log, ui, os};
};

// A zip archive written with the library, entries given as name -> content ("" + "/" ending: folder).
void writeZip(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    // ZIP_TRUNCATE replaces any earlier archive of the same name, which lets the escape test reuse
    // one file name.
    zip_t* z = zip_open(archive.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, content] : entries) {
        // A name ending in "/" becomes a folder entry with no content.
        if (!name.empty() && name.back() == '/') {
            zip_dir_add(z, name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The source points at the caller's strings without copying, and libzip reads sources when
        // zip_close runs; entries outlives that call.
        zip_source_t* source = zip_source_buffer(z, content.data(), content.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

TEST_F(KwLibTest, DeleteTreeEmptiesAFolderWithReadOnlyFilesAndKeepsIt) {
    dir.write("work/a.txt", "a");
    dir.write("work/sub/deeper/b.txt", "b");
    dir.write("work/sub/c.bak", "c");
    dir.write("outside/kept.txt", "k");
    // The result is ignored, so where no link can be made the test runs without one.
    test::makeDirectoryLink(dir / "outside", dir / "work/link");  // where the platform can make one
    for (const auto* f : {"work/a.txt", "work/sub/deeper/b.txt", "work/sub/c.bak"})
        fs::permissions(dir / f, fs::perms::owner_read | fs::perms::group_read);
    // The deeper folder loses write permission, so b.txt cannot be removed unless _DeleteTree
    // first makes it writable.
    fs::permissions(dir / "work/sub/deeper", fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_TRUE(lib._DeleteTree((dir / "work").string()));
    EXPECT_TRUE(fs::is_directory(dir / "work"));
    EXPECT_TRUE(fs::is_empty(dir / "work"));
    EXPECT_TRUE(fs::exists(dir / "outside/kept.txt"));  // a link goes, not what it points to
    EXPECT_TRUE(logHas("Z funkce KW_Lib._DeleteTree"));
    EXPECT_TRUE(logHas("K funkce KW_Lib._DeleteFile"));
}

TEST_F(KwLibTest, DeleteTreeNeverEmptiesWhatALinkPointsTo) {
    dir.write("outside/kept.txt", "k");
    fs::create_directories(dir / "work/sub");
    // Skips the test where the platform cannot make directory links.
    if (!test::makeDirectoryLink(dir / "outside", dir / "zODBC")) GTEST_SKIP() << "no links on this platform";
    ASSERT_TRUE(test::makeDirectoryLink(dir / "outside", dir / "work/sub/link"));
    // A link standing at the folder's own path is refused, and nothing behind it is touched.
    EXPECT_FALSE(lib._DeleteTree((dir / "zODBC").string()));   // a link in the folder's place
    EXPECT_TRUE(fs::exists(dir / "outside/kept.txt"));
    EXPECT_TRUE(lib._DeleteTree((dir / "work").string()));     // a link further down
    EXPECT_TRUE(fs::is_empty(dir / "work"));
    EXPECT_TRUE(fs::exists(dir / "outside/kept.txt"));
}

TEST_F(KwLibTest, DeleteTreeOfNothing) {
    // An empty path and a missing folder both count as success; a missing file does not.
    EXPECT_TRUE(lib._DeleteTree(""));
    EXPECT_TRUE(lib._DeleteTree((dir / "missing").string()));
    EXPECT_FALSE(lib._DeleteFile((dir / "missing.txt").string()));
}

TEST_F(KwLibTest, UnZipOfAMissingArchiveIsNegative) {
    // A missing archive and a file that is not an archive both give a negative result.
    EXPECT_LT(lib._unZip((dir / "missing.zip").string(), dir.path().string(), "*.*"), 0);
    dir.write("broken.zip", "this is not an archive");
    EXPECT_LT(lib._unZip((dir / "broken.zip").string(), dir.path().string(), "*.*"), 0);
}

TEST_F(KwLibTest, UnZipExtractsWithFoldersOverwritesAndCounts) {
    const fs::path archive = dir / "ZDATA_INSTAL.ZIP";
    writeZip(archive, {{"ZDATA_INSTAL.DAT", "backup"}, {"empty/", ""}, {"sub/dir/notes.txt", "notes"}});
    dir.write("target/ZDATA_INSTAL.DAT", "old content that is longer");
    fs::permissions(dir / "target/ZDATA_INSTAL.DAT", fs::perms::owner_read);

    // Two files are counted; the folder entry "empty/" is created but not counted. The read-only,
    // longer old file ends up holding exactly "backup".
    EXPECT_EQ(lib._unZip(archive.string(), (dir / "target").string(), "*.*"), 2);
    EXPECT_EQ(dir.read("target/ZDATA_INSTAL.DAT"), "backup");
    EXPECT_EQ(dir.read("target/sub/dir/notes.txt"), "notes");
    EXPECT_TRUE(fs::is_directory(dir / "target/empty"));

    // The pattern list matches ZDATA_INSTAL.DAT despite the case difference, but not notes.txt, so
    // the count is 1.
    EXPECT_EQ(lib._unZip(archive.string(), (dir / "target").string(), std::vector<std::string>{"*.dat"}), 1);
    const std::string log = logText();
    // The first call's entry line names the archive followed by a space; another entry line must
    // come after it, and an exit line must follow it.
    const auto entry = log.find("Z funkce kw_lib._unZip FileName: " + archive.string() + " ");
    ASSERT_NE(entry, std::string::npos) << log;
    EXPECT_NE(log.find("Z funkce kw_lib._unZip ", entry + 1), std::string::npos);
    EXPECT_NE(log.find("K funkce kw_lib._unZip ", entry), std::string::npos);
}

TEST_F(KwLibTest, UnZipRefusesEntriesThatLeaveTheFolderAndReportsThem) {
    dir.write("target/.keep", "");
    // An entry escapes by a parent step, by an absolute path, or by climbing back out through a
    // subfolder.
    for (const std::string name : {"../escape.txt", "/abs.txt", "sub/../../escape.txt"}) {
        const fs::path archive = dir / "escape.zip";
        writeZip(archive, {{"first.txt", "1"}, {name, "x"}});
        EXPECT_LT(lib._unZip(archive.string(), (dir / "target").string(), "*.*"), 0) << name;
        EXPECT_FALSE(fs::exists(dir / "escape.txt")) << name;
        EXPECT_TRUE(logHas("položka " + name + " míří mimo složku")) << name;
    }
    // An empty target folder is refused as well.
    EXPECT_LT(lib._unZip((dir / "escape.zip").string(), "", "*.*"), 0);
}

TEST_F(KwLibTest, UnZipRefusesALinkPlantedOnTheWay) {
    const fs::path archive = dir / "kit.zip";
    writeZip(archive, {{"sub/deeper/planted.txt", "x"}});
    fs::create_directories(dir / "target/sub");
    fs::create_directories(dir / "outside");
    // A link planted where a subfolder of the target should be must stop extraction before the
    // file is written through it.
    if (!test::makeDirectoryLink(dir / "outside", dir / "target/sub/deeper")) GTEST_SKIP() << "no links here";
    EXPECT_LT(lib._unZip(archive.string(), (dir / "target").string(), "*.*"), 0);
    EXPECT_FALSE(fs::exists(dir / "outside/planted.txt"));
    EXPECT_TRUE(logHas("je odkaz"));
    // The same with the link one level higher.
    fs::remove(dir / "target/sub/deeper");
    fs::remove(dir / "target/sub");
    ASSERT_TRUE(test::makeDirectoryLink(dir / "outside", dir / "target/sub"));
    EXPECT_LT(lib._unZip(archive.string(), (dir / "target").string(), "*.*"), 0);
    EXPECT_FALSE(fs::exists(dir / "outside/deeper/planted.txt"));
}

TEST_F(KwLibTest, UnZipDeletesAFileWhoseChecksumFails) {
    const fs::path archive = dir / "damaged.zip";
    const std::string content(5000, 'a');
    {
        int error = 0;
        zip_t* z = zip_open(archive.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(z, nullptr);
        ASSERT_GE(zip_file_add(z, "ZDATA_INSTAL.DAT", zip_source_buffer(z, content.data(), content.size(), 0), 0), 0);
        // Stored without compression, the 5000 bytes appear verbatim in the archive, so the search
        // below can find them.
        ASSERT_EQ(zip_set_file_compression(z, 0, ZIP_CM_STORE, 0), 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    std::string bytes = readFile(archive);
    const auto stored = bytes.find(content);
    ASSERT_NE(stored, std::string::npos);
    // One byte in the middle of the stored data changes, so the checksum no longer matches what is
    // read.
    bytes[stored + 2500] = 'b';
    writeFile(archive, bytes);
    // The result is the negated libzip checksum error, and the partly written file is removed.
    EXPECT_EQ(lib._unZip(archive.string(), (dir / "target").string(), "*.*"), -ZIP_ER_CRC);
    EXPECT_FALSE(fs::exists(dir / "target/ZDATA_INSTAL.DAT"));
    EXPECT_TRUE(logHas("položka ZDATA_INSTAL.DAT nerozbalena"));
}

TEST_F(KwLibTest, UnZipRefusesAnArchiveBiggerThanTheFreeSpace) {
    // Many entries, each declaring nearly 4 GiB in the central directory: more than any test disk holds.
    const fs::path archive = dir / "huge.zip";
    std::vector<std::pair<std::string, std::string>> entries;
    // Each entry's central directory header is patched at offset 24, the uncompressed size field
    // of the zip format, to the value in the replace call below.
    for (int i = 0; i < 400; ++i) entries.push_back({"f" + std::to_string(i), "x"});
    writeZip(archive, entries);
    std::string bytes = readFile(archive);
    int patched = 0;
    for (auto at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4), ++patched)
        bytes.replace(at + 24, 4, "\xFE\xFF\xFF\xFF");
    ASSERT_EQ(patched, 400);
    writeFile(archive, bytes);
    // The size check comes before any extraction, so not even f0 appears.
    EXPECT_EQ(lib._unZip(archive.string(), (dir / "target").string(), "*.*"), -ZIP_ER_WRITE);
    EXPECT_FALSE(fs::exists(dir / "target/f0"));
    EXPECT_TRUE(logHas("nelze rozbalit: potřebuje"));
}

// A window whose message box looks at the disk the moment it appears.
class WatchingUi : public test::ScriptedUi {
public:
    explicit WatchingUi(fs::path watched) : watched_(std::move(watched)) {}
    using ScriptedUi::showMessage;
    void showMessage(const std::string& caption, const std::string& text, MessageKind kind) override {
        // Records whether the marker exists at the moment the message appears, which shows whether
        // the program had finished.
        fileThereAtMessage = fs::exists(watched_);
        ScriptedUi::showMessage(caption, text, kind);
    }
    bool fileThereAtMessage = false;

private:
    fs::path watched_;
};

TEST_F(KwLibTest, ExecProgWithWaitShowsItsMessageAfterTheProgramEnded) {
    const fs::path marker = dir / "done";
    WatchingUi watching(marker);
    // The real platform is used so that an actual process runs and the wait is real.
    const auto os = createPlatformOs();
    KwLib real(log, watching, *os);
#ifdef _WIN32
    // The program is named by its path: a name the folder does not hold is not started.
    real._ExecProg(std::getenv("ComSpec"), "/c \"ping -n 2 127.0.0.1 >nul & echo x> \"" + marker.string() + "\"\"", "Hotovo", true, {});
#else
    // The shell sleeps 0.2 s and then creates the marker; with waiting on, the message must appear
    // only after that.
    real._ExecProg("/bin/sh", "-c \"sleep 0.2; touch '" + marker.string() + "'\"", "Hotovo", true, {});
#endif
    ASSERT_EQ(watching.messages.size(), 1u);
    EXPECT_EQ(watching.messages[0].text, "Hotovo");
    EXPECT_TRUE(watching.fileThereAtMessage);
    EXPECT_TRUE(logHas("Z procedury KW_Lib._ExecProgP"));
}

TEST_F(KwLibTest, ExecProgReportsAFailedStartAndSkipsAMissingProgram) {
    os.startSucceeds = false;
    // The secret is masked as ***** in the failure message shown below.
    log.addSecret("tajne-heslo");
    dir.write("setup.exe", "");
    const std::string program = (dir / "setup.exe").string();
    lib._ExecProg(program, "/q /SAPWD=tajne-heslo", "Hotovo", true, {});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Nelze vytvořit proces (" + program + " /q /SAPWD=*****) -  Error code \r\n" +
                                       "Systém nemůže nalézt uvedený soubor.");

    os.startSucceeds = true;
    lib._ExecProg((dir / "missing.exe").string(), "", "Hotovo", true, {});
    // The failed start on the earlier call is still recorded, so 1 means the missing program was
    // never started.
    EXPECT_EQ(os.started.size(), 1u);  // the missing program was not started
    // With no program name, the command line alone is started, as the second entry shows.
    lib._ExecProg("", "notepad.exe x.txt", "Hotovo", false, {});
    ASSERT_EQ(os.started.size(), 2u);
    EXPECT_EQ(os.started[1].commandLine, "notepad.exe x.txt");
    EXPECT_EQ(ui.messages.size(), 1u);  // no message without waiting
}

TEST_F(KwLibTest, RegistryAndVersionThroughThePlatform) {
    const std::string key = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5";
    // Registry entries are keyed "root\\key|value". The key's own version value is empty, and the
    // lookup returns the value under its Client subkey, whose name differs only in case.
    os.registry["HKEY_LOCAL_MACHINE\\" + key + "|version"] = "";
    os.registry["HKEY_LOCAL_MACHINE\\" + key + "\\Client|Version"] = "3.5.30729.01";
    EXPECT_TRUE(lib.RegKeyExists("HKEY_LOCAL_MACHINE", key));
    EXPECT_EQ(lib._GetValFromReg(key, "version"), "3.5.30729.01");
    EXPECT_EQ(lib._GetValFromReg("SOFTWARE\\Missing", "Version"), "");
    EXPECT_TRUE(logHas("Chyba - nenalezen v registrech klic SOFTWARE\\Missing položka Version "));

    // Each pair packs two parts as high and low 16 bits: 5 and 0, then 19041 and 1, giving
    // "5.0.19041.1".
    os.versions["C:\\Windows\\System32\\MSIEXEC.exe"] = {(5u << 16) | 0u, (19041u << 16) | 1u};
    EXPECT_EQ(lib._versionFile("C:\\Windows\\System32\\MSIEXEC.exe"), "5.0.19041.1");
    // A file with no version record gives an empty text.
    EXPECT_EQ(lib._versionFile("C:\\plain.txt"), "");
    EXPECT_TRUE(logHas("Z funkce kw_lib._versionFile"));
    EXPECT_TRUE(logHas("K VersionString"));
    EXPECT_TRUE(logHas("Z RegKeyExists"));
}

TEST_F(KwLibTest, LocalIpFallsBackToLoopback) {
    // The fake's preset address is returned; once the list is cleared, the result is the loopback
    // address.
    EXPECT_EQ(lib._LocalIP(), "192.0.2.10");
    os.ip.clear();
    EXPECT_EQ(lib._LocalIP(), "127.0.0.1");
}

}  // namespace
}  // namespace vz
