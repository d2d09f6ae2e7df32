/*
 * Each file type the program writes is checked on POSIX: its permission bits after it is created
 * under three umasks, after its content is replaced, and what a copy that fails partway leaves
 * behind. The Umask guard sets the process umask before any file of a case is created and restores
 * it when the case's scope ends, so each case sees only its own mask. modeOf compares permission
 * bits alone, so the checks depend only on the mode the program requests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "engine/preview_files.h"
#include "fakes/file_size_limit.h"
#include "fakes/temp_dir.h"
#include "run/run_report.h"
#include "support/atomic_file.h"
#include "support/log.h"

// Files the program writes that hold the customer's data are its owner's only, and a copy that
// fails leaves nothing half-written.
namespace vz {
namespace {

namespace fs = std::filesystem;

// Masking with perms::all keeps only the nine rwx bits, so set-uid, set-gid and sticky bits never
// affect a comparison.
fs::perms modeOf(const fs::path& file) { return fs::status(file).permissions() & fs::perms::all; }

constexpr fs::perms kOwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

// Sets the process's umask for a scope.
class Umask {
public:
    // ::umask returns the previous mask as it installs the new one, which is how before_ gets the
    // value the destructor puts back.
    explicit Umask(mode_t mask) : before_(::umask(mask)) {}
    ~Umask() { ::umask(before_); }
    // Copying is deleted because a copy's destructor would restore the old mask a second time,
    // possibly after another guard had changed it.
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t before_;
};

TEST(PrivateFiles, NewFilesAreTheOwnersOnlyOrStricterAsTheUmaskSays) {
    struct Case {
        mode_t umask;
        fs::perms mode;
    };
    // 022 and 0 both give 0600, so the program requests owner-only bits itself and does not rely
    // on the umask. 0277 gives 0600 & ~0277 = 0400.
    for (const Case c : {Case{022, kOwnerReadWrite}, Case{0, kOwnerReadWrite}, Case{0277, fs::perms::owner_read}}) {
        SCOPED_TRACE(c.umask);
        test::TempDir dir;
        {
            const Umask mask(c.umask);
            replaceFileContent(dir / "new.ini", "x");
            dir.write("source.bak", "template");
            replaceFileWithCopyOf(dir / "copy.bak", dir / "source.bak");
            Preview preview;
            preview.database = "FIRMA";
            const PreviewFiles files = writePreviewFiles(dir.path(), preview, std::tm{});
            RunReport report;
            report.start("/AUTO", "SRV");
            report.write(dir.path(), RunEnd{});
            // rawLine creates the current log, PripojLog folds it into the cumulative log, and the
            // second rawLine creates a new current log, so both log files exist for the check.
            Log log(dir / "vurazavur");
            log.rawLine("Nová Instalace (vurazavur.exe)");
            log.PripojLog();
            log.rawLine("Nová Instalace (vurazavur.exe)");
            for (const fs::path& file : {dir / "new.ini", dir / "copy.bak", files.html, files.json, dir / "vurazavur-run.json",
                                         dir / "vurazavurA.log", dir / "vurazavur.log"})
                EXPECT_EQ(modeOf(file), c.mode) << file;
        }
    }
}

TEST(PrivateFiles, AnExistingFileKeepsItsMode) {
    test::TempDir dir;
    dir.write("vurazavur.ini", "x");
    const fs::perms shared = kOwnerReadWrite | fs::perms::group_read;
    // The explicit 0640 differs from the 0600 a new file would get, so the check tells keeping the
    // mode apart from recreating the file.
    fs::permissions(dir / "vurazavur.ini", shared);
    replaceFileContent(dir / "vurazavur.ini", "y");
    EXPECT_EQ(modeOf(dir / "vurazavur.ini"), shared);
}

TEST(PrivateFiles, ACopyThatFailsHalfWayLeavesNeitherTheTargetNorAPart) {
    // A file size limit makes every write past 4 KiB fail, as a full disk does.
    test::TempDir dir;
    dir.write("work.bak", std::string(10000, 'b'));
    bool failed = false;
    try {
        // The limit lives inside the try, so it is lifted before the existence checks touch the
        // directory.
        const test::FileSizeLimit limit(4096);
        replaceFileWithCopyOf(dir / "zData_Demo.bak", dir / "work.bak");
    } catch (const std::system_error&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(fs::exists(dir / "zData_Demo.bak"));
    // Only work.bak may remain, so no temporary part file is left next to the missing target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace vz
