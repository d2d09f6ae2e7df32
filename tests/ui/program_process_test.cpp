#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "fakes/temp_dir.h"

namespace vz {
namespace {

// The program itself, copied into a folder of its own (its configuration, log and report go
// beside it) and started as a scheduler starts it: a clean environment, the display as given.
class ProgramProcess : public ::testing::Test {
protected:
    struct Ended {
        int status = -1;
        std::string out;
        std::string err;
    };

    void SetUp() override {
        std::filesystem::copy_file(VZ_PROGRAM_FILE, dir / "vurazavur");
        dir.write("vurazavur-run.json", "{\"mode\": \"z minulého běhu\"}");
    }

    // `display`: the environment names a display platform (the offscreen one, as the window tests do).
    Ended run(const std::string& arguments, bool display) const {
        const std::string folder = dir.path().string();
        const std::string command = "cd '" + folder + "' && env -i PATH=/usr/bin:/bin HOME='" + folder + "' " +
                                    (display ? "QT_QPA_PLATFORM=offscreen " : "") + "./vurazavur " + arguments +
                                    " >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("out.txt"), dir.read("err.txt")};
    }

    nlohmann::json report() const { return nlohmann::json::parse(dir.read("vurazavur-run.json")); }

    test::TempDir dir;
};

TEST_F(ProgramProcess, UsageAndVersionPrintAndEndWithoutWindowOrFiles) {
    for (const char* form : {"'/?'", "'-?'", "/HELP", "-h", "--help"}) {
        SCOPED_TRACE(form);
        const Ended ended = run(form, false);   // no display needed
        EXPECT_EQ(ended.status, 0);
        EXPECT_NE(ended.out.find("/NOVADATABAZE název"), std::string::npos) << ended.out;
        EXPECT_TRUE(ended.err.empty()) << ended.err;
    }
    for (const char* form : {"/VERZE", "--version"}) {
        const Ended ended = run(form, false);
        EXPECT_EQ(ended.status, 0);
        EXPECT_EQ(ended.out.rfind("vurazavur DATECOMPILE:", 0), 0u) << ended.out;
    }
    // Asking for help is no run: the last run's report stays, no log is begun.
    EXPECT_EQ(report()["mode"], "z minulého běhu");
    EXPECT_FALSE(std::filesystem::exists(dir / "vurazavur.log"));
}

TEST_F(ProgramProcess, AnUnknownSwitchPrintsTheUsageToStandardErrorAndEndsWithTen) {
    const Ended ended = run("/AUTOSTART", true);
    EXPECT_EQ(ended.status, 10);
    EXPECT_TRUE(ended.out.empty());
    EXPECT_NE(ended.err.find("Neznámý parametr příkazového řádku: /AUTOSTART"), std::string::npos) << ended.err;
    EXPECT_NE(ended.err.find("Návratové kódy"), std::string::npos);
    EXPECT_EQ(report()["cause"], "usage");
    EXPECT_EQ(report()["exitStatus"], 10);
    EXPECT_NE(dir.readLog("vurazavur.log").find("Neznámý parametr příkazového řádku: /AUTOSTART"), std::string::npos);
}

TEST_F(ProgramProcess, WithoutADisplayTheWindowIsRefusedAndTheUnattendedModesRunOffscreen) {
    const Ended interactive = run("", false);
    EXPECT_EQ(interactive.status, 10);
    EXPECT_NE(interactive.err.find("Není k dispozici obrazovka"), std::string::npos) << interactive.err;
    EXPECT_EQ(report()["cause"], "configuration");

    // "/AUTO" needs no display; without vurazavur.ini it names the file it looked for at once.
    const Ended automatic = run("/AUTO", false);
    EXPECT_EQ(automatic.status, 10);
    EXPECT_NE(automatic.err.find("Soubor " + (dir / "vurazavur.ini").string() + " nebyl nalezen"), std::string::npos)
        << automatic.err;
    EXPECT_EQ(report()["cause"], "configuration");
    EXPECT_EQ(report()["mode"], "/AUTO");
    EXPECT_NE(dir.readLog("vurazavur.log").find("Verze VURAZAVUR DATECOMPILE:"), std::string::npos);
}

// A mode that takes nothing more refuses a surplus argument before anything is attempted.
TEST_F(ProgramProcess, ASurplusArgumentPrintsTheReasonAndTheUsageAndEndsWithTen) {
    const Ended ended = run("/AUTO /NAHLED", false);
    EXPECT_EQ(ended.status, 10);
    EXPECT_NE(ended.err.find("Režim /AUTO nebere další parametr: /NAHLED"), std::string::npos) << ended.err;
    EXPECT_NE(ended.err.find("Návratové kódy"), std::string::npos);
    EXPECT_EQ(report()["cause"], "usage");
    EXPECT_EQ(report()["mode"], "/AUTO");
}

}  // namespace
}  // namespace vz
