#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fakes/http_server.h"
#include "fakes/temp_dir.h"
#include "reporting/http_download.h"
#include "support/unit_vars.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

class HttpDownload : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new test::LoopbackHttpServer; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static test::LoopbackHttpServer& server() { return *server_; }

    // No file but the target (when complete) is left in the folder.
    void expectOnlyTarget(bool targetThere) {
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            ++files;
            EXPECT_EQ(entry.path(), target) << "left behind";
        }
        EXPECT_EQ(files, targetThere ? 1 : 0);
    }

    test::TempDir dir;
    fs::path target = dir / "zData_Demo.bak";

private:
    static test::LoopbackHttpServer* server_;
};

test::LoopbackHttpServer* HttpDownload::server_ = nullptr;

TEST_F(HttpDownload, CompleteBodyReachesTheTargetWithOrWithoutAnnouncedSize) {
    struct Case {
        std::string path;
        std::int64_t announced;
    };
    const std::int64_t size = 3 * 1024 * 1024 + 17;
    for (const Case& c : {Case{"/file/" + std::to_string(size), size}, Case{"/nolength/" + std::to_string(size), 0},
                          Case{"/redirect/file/" + std::to_string(size), size}}) {
        SCOPED_TRACE(c.path);
        TransferState state;
        const DownloadOutcome outcome = downloadFile(server().url(c.path), target, state);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_TRUE(state.finished);
        EXPECT_EQ(state.total, c.announced);
        EXPECT_EQ(state.received, size);
        EXPECT_TRUE(dir.read("zData_Demo.bak") == test::LoopbackHttpServer::body(size));
        expectOnlyTarget(true);
        fs::remove(target);
    }
}

TEST_F(HttpDownload, FailuresLeaveNoFileAndSayWhy) {
    struct Case {
        std::string address;
        std::string errorPart;
    };
    const std::string refusedScheme = "není adresou http ani https";
    for (const Case& c : {Case{server().url("/missing/zData_Demo.bak"), "404 Not Found"},
                          Case{server().url("/drop/4000000"), "transfer closed"},
                          Case{"ftp://127.0.0.1/zData_Demo.bak", refusedScheme},
                          Case{"file:///etc/hostname", refusedScheme},
                          Case{"http://127.0.0.1:1/zData_Demo.bak", "127.0.0.1"}}) {
        SCOPED_TRACE(c.address);
        TransferState state;
        const DownloadOutcome outcome = downloadFile(c.address, target, state);
        EXPECT_FALSE(outcome.ok);
        EXPECT_NE(outcome.error.find(c.errorPart), std::string::npos) << outcome.error;
        EXPECT_TRUE(state.finished);
        expectOnlyTarget(false);
    }
}

TEST_F(HttpDownload, AnOlderTargetSurvivesAFailedDownload) {
    dir.write("zData_Demo.bak", "the previous template");
    TransferState state;
    EXPECT_FALSE(downloadFile(server().url("/drop/4000000"), target, state).ok);
    EXPECT_EQ(dir.read("zData_Demo.bak"), "the previous template");
    expectOnlyTarget(true);
}

TEST_F(HttpDownload, TargetThatCannotBeWrittenIsReported) {
    TransferState state;
    const DownloadOutcome outcome = downloadFile(server().url("/file/100"), dir / "no-such-folder" / "x.bak", state);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("nelze zapsat"), std::string::npos) << outcome.error;
}

TEST_F(HttpDownload, StopHalfWayEndsTheTransferAndRemovesThePart) {
    TransferState state;
    DownloadOutcome outcome;
    std::thread transfer([&] { outcome = downloadFile(server().url("/stall/8000000"), target, state); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (state.received < 4000000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(state.received, 4000000);
    EXPECT_EQ(state.total, 8000000);
    // The partial file is the transfer's own, readable by its owner only.
    std::vector<fs::path> parts;
    for (const auto& entry : fs::directory_iterator(dir.path())) parts.push_back(entry.path());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].extension(), ".part");
    struct stat st {};
    ASSERT_EQ(::lstat(parts[0].c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    state.stopRequested = true;
    transfer.join();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "Stahování bylo přerušeno");
    expectOnlyTarget(false);
}

TEST_F(HttpDownload, ALinkPlantedBesideTheTargetIsNeverWrittenThrough) {
    dir.write("victim", "precious");
    fs::create_symlink(dir / "victim", dir / "zData_Demo.bak.part");
    for (const std::string path : {"/missing/x", "/file/1000"}) {
        SCOPED_TRACE(path);
        TransferState state;
        downloadFile(server().url(path), target, state);
        EXPECT_EQ(dir.read("victim"), "precious");
        EXPECT_TRUE(fs::is_symlink(dir / "zData_Demo.bak.part"));
    }
    EXPECT_EQ(dir.read("zData_Demo.bak"), test::LoopbackHttpServer::body(1000));
}

TEST_F(HttpDownload, ALengthTooLargeToHoldFailsInsteadOfTakingAShortBodyAsWhole) {
    TransferState state;
    const DownloadOutcome outcome = downloadFile(server().url("/hugelength/1000"), target, state);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("délku souboru"), std::string::npos) << outcome.error;
    expectOnlyTarget(false);
}

// PRENOSTICHO shortens the 60 seconds that a silent server is given.
TEST_F(HttpDownload, AServerThatSendsHeadersAndThenNothingEndsTheTransfer) {
    SouborIni = (dir / "vurazavur.ini").string();
    dir.write("vurazavur.ini", "[SQL]\nPRENOSTICHO=1\n");
    TransferState state;
    const DownloadOutcome outcome = downloadFile(server().url("/silent/1000"), target, state);
    fs::remove(dir / "vurazavur.ini");
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("po dobu 1 s"), std::string::npos) << outcome.error;
    expectOnlyTarget(false);
}

TEST(DownloadAddress, FileNameIsTheTextAfterTheLastSlash) {
    EXPECT_EQ(addressFileName("http://host/downloads/reinstalace/zData_Demo.bak"), "zData_Demo.bak");
    EXPECT_EQ(addressFileName("http://host/downloads/"), "");
    EXPECT_TRUE(isHttpAddress("HTTPS://host/x"));
    EXPECT_FALSE(isHttpAddress("httpx://host/x"));
    EXPECT_FALSE(isHttpAddress(""));
}

}  // namespace
}  // namespace vz
