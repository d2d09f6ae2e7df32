#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fakes/http_server.h"
#include "fakes/temp_dir.h"
#include "reporting/http_download.h"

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
    state.stopRequested = true;
    transfer.join();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "Stahování bylo přerušeno");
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
