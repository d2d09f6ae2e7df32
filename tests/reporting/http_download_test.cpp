/*
 * Tests downloadFile, which fetches an http or https address into a target file and reports its
 * progress in a TransferState (received, total, finished, stopRequested). The bytes go first to a
 * part file beside the target, and the tests check that each failure leaves nothing but an older
 * target, while success leaves the target alone. A loopback server serves bodies of the size named
 * in the path, with variants that drop, stall, trickle, go silent, redirect or announce an
 * impossible length. TransferOptions set the silence limit and the certificate to trust. Also
 * covers addressFileName and isHttpAddress.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "fakes/http_server.h"
#include "fakes/temp_dir.h"
#include "reporting/http_download.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

class HttpDownload : public ::testing::Test {
protected:
    // One server serves the whole suite; it is made before the first test and deleted after the
    // last.
    static void SetUpTestSuite() { server_ = new test::LoopbackHttpServer; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static test::LoopbackHttpServer& server() { return *server_; }

    // No file but the target (when complete) is left in the folder.
    void expectOnlyTarget(bool targetThere) {
        int files = 0;
        // Any entry other than target fails here, so a leftover part file is reported by its name.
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
    // 3 MiB and 17 bytes, so the body does not end on a mebibyte boundary.
    const std::int64_t size = 3 * 1024 * 1024 + 17;
    for (const Case& c : {Case{"/file/" + std::to_string(size), size}, Case{"/nolength/" + std::to_string(size), 0},
                          Case{"/redirect/file/" + std::to_string(size), size}}) {
        SCOPED_TRACE(c.path);
        TransferState state;
        const DownloadOutcome outcome = downloadFile(server().url(c.path), target, state);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_TRUE(state.finished);
        // Without an announced length the total stays 0, while received still counts every byte.
        EXPECT_EQ(state.total, c.announced);
        EXPECT_EQ(state.received, size);
        EXPECT_TRUE(dir.read("zData_Demo.bak") == test::LoopbackHttpServer::body(size));
        expectOnlyTarget(true);
        // Removed so that each case starts from an empty folder, as expectOnlyTarget needs.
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
        // finished is set on failure as well as on success.
        EXPECT_TRUE(state.finished);
        expectOnlyTarget(false);
    }
}

TEST_F(HttpDownload, AnOlderTargetSurvivesAFailedDownload) {
    dir.write("zData_Demo.bak", "the previous template");
    TransferState state;
    // The transfer fails part way through; because the body went to a part file, the previous
    // content is untouched.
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
    // The stall path sends half of its 8000000 bytes and then waits, so the loop ends at 4000000
    // or after 20 seconds.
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
    // lstat does not follow links, so a link standing in for the part file would fail S_ISREG.
    ASSERT_EQ(::lstat(parts[0].c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The transfer thread reads stopRequested while the server is stalled; it then ends with the
    // stop message and removes the part file.
    state.stopRequested = true;
    transfer.join();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "Stahování bylo přerušeno");
    expectOnlyTarget(false);
}

TEST_F(HttpDownload, ALinkPlantedBesideTheTargetIsNeverWrittenThrough) {
    dir.write("victim", "precious");
    // A link already sits at the part file's name. Both a failing and a successful download must
    // leave the linked file and the link itself as they were, and the successful one still
    // delivers its body to target.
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
    // The server announces a length the transfer cannot hold while sending only 1000 bytes; the
    // error mentions the file's length instead of a short file being kept.
    const DownloadOutcome outcome = downloadFile(server().url("/hugelength/1000"), target, state);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("délku souboru"), std::string::npos) << outcome.error;
    expectOnlyTarget(false);
}

// PRENOSTICHO shortens the 60 seconds that a silent server is given.
TEST_F(HttpDownload, AServerThatSendsHeadersAndThenNothingEndsTheTransfer) {
    TransferState state;
    TransferOptions options;
    // One second instead of 60 keeps the test short, and the error quotes the limit.
    options.silenceSeconds = 1;
    const DownloadOutcome outcome = downloadFile(server().url("/silent/1000"), target, state, options);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("po dobu 1 s"), std::string::npos) << outcome.error;
    expectOnlyTarget(false);
}

// A server that keeps sending, but less than 1 KiB/s, ends the transfer as a silent one does.
TEST_F(HttpDownload, AServerThatOnlyTricklesEndsTheTransfer) {
    TransferState state;
    TransferOptions options;
    // The limit of 2 s appears in the error text beside the 1 KiB/s rate.
    options.silenceSeconds = 2;
    const DownloadOutcome outcome = downloadFile(server().url("/trickle/100000"), target, state, options);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("pomaleji než 1 KiB/s po dobu 2 s"), std::string::npos) << outcome.error;
    expectOnlyTarget(false);
}

// A port of 127.0.0.1 that listens and never accepts: tells whether anybody connected to it.
class ListenerThatNeverAnswers {
public:
    // Binds to port 0 of loopback so that the system picks a free port, then reads that port back
    // with getsockname; any failure throws.
    ListenerThatNeverAnswers() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no loopback listener");
        port_ = ntohs(address.sin_port);
    }
    ~ListenerThatNeverAnswers() { ::close(fd_); }
    ListenerThatNeverAnswers(const ListenerThatNeverAnswers&) = delete;
    ListenerThatNeverAnswers& operator=(const ListenerThatNeverAnswers&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    bool someoneConnected() const {
        // A zero timeout makes poll answer at once; a listening socket is readable when a
        // connection waits in its backlog, and nothing here ever accepts it.
        pollfd waiting{fd_, POLLIN, 0};
        return ::poll(&waiting, 1, 0) > 0;
    }

private:
    int fd_;
    int port_ = 0;
};

// An https server on loopback with a certificate the test made; the transfer trusts it only
// through its options.
class HttpsDownload : public ::testing::Test {
protected:
    // Creates the folder before a member built from it needs it; members are initialised in their
    // declared order, so certificate comes after dir.
    static fs::path madeFolder(const fs::path& folder) {
        fs::create_directories(folder);
        return folder;
    }

    bool onlyTheTargetIn(const fs::path& folder, bool targetThere) const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
        return targetThere ? files == std::vector<fs::path>{target} : files.empty();
    }

    test::TempDir dir;
    test::SelfSignedCertificate certificate = test::makeSelfSignedCertificate(madeFolder(dir / "tls"));
    test::LoopbackHttpServer server{certificate};
    // Options that trust only the test's own certificate.
    TransferOptions trusted{certificate.certificate};
    // Downloads go to a folder of their own, so the certificate files in tls do not count as
    // leftovers.
    fs::path folder = madeFolder(dir / "files");
    fs::path target = folder / "zData_Demo.bak";
};

TEST_F(HttpsDownload, ARedirectWithinHttpsIsFollowed) {
    TransferState state;
    // Only the trusted options let the transfer accept the server's certificate, before and after
    // the redirect.
    const DownloadOutcome outcome = downloadFile(server.url("/redirect/file/5000"), target, state, trusted);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_TRUE(test::readFile(target) == test::LoopbackHttpServer::body(5000));
    EXPECT_TRUE(onlyTheTargetIn(folder, true));
}

// The system's authorities do not know the test's certificate: the options are what it trusts.
TEST_F(HttpsDownload, AServerTheTransferDoesNotTrustIsRefused) {
    TransferState state;
    const DownloadOutcome outcome = downloadFile(server.url("/file/5000"), target, state);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("certificate"), std::string::npos) << outcome.error;
    EXPECT_TRUE(onlyTheTargetIn(folder, false));
}

TEST_F(HttpsDownload, ARedirectFromHttpsToHttpFailsAndThePlainServerHearsNothing) {
    // Were the redirect followed, the silent server would end the transfer after a second.
    ListenerThatNeverAnswers plain;
    const std::string downgrade = plain.url("/file/5000");
    TransferState state;
    TransferOptions options = trusted;
    options.silenceSeconds = 1;
    // The /to/ path redirects to the address that follows it, here the plain listener.
    const DownloadOutcome outcome = downloadFile(server.url("/to/" + downgrade), target, state, options);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "Server přesměroval stahování z https na nezabezpečenou adresu " + downgrade +
                                 "; takové přesměrování se nenásleduje");
    // No connection is pending on the listener, so the transfer never opened one to it.
    EXPECT_FALSE(plain.someoneConnected());
    EXPECT_TRUE(state.finished);
    EXPECT_TRUE(onlyTheTargetIn(folder, false));
}

TEST(DownloadAddress, FileNameIsTheTextAfterTheLastSlash) {
    EXPECT_EQ(addressFileName("http://host/downloads/reinstalace/zData_Demo.bak"), "zData_Demo.bak");
    // An address that ends in a slash has no file name and gives empty text.
    EXPECT_EQ(addressFileName("http://host/downloads/"), "");
    // The scheme is matched without regard to case.
    EXPECT_TRUE(isHttpAddress("HTTPS://host/x"));
    EXPECT_FALSE(isHttpAddress("httpx://host/x"));
    EXPECT_FALSE(isHttpAddress(""));
}

}  // namespace
}  // namespace vz
