/*
 * Drives DownloadWindow against a loopback HTTP server and a test application whose fake UI
 * records what the window shows: the file name, each percent reached, whether the window is shown,
 * and the messages and questions. Hooks on the fake UI (whileWaiting, whileAsking, downloadStop)
 * let a test press the stop button or hold a question open at a chosen moment, and queued answers
 * decide each question. Also covers downloadPercent's rounding and opening the changes page from
 * the settings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fakes/http_server.h"
#include "fakes/test_app.h"
#include "reporting/changes_page.h"
#include "reporting/download_window.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

class DownloadWindowTest : public ::testing::Test {
protected:
    // Starts one download into target through StahniSoubor with the application's log and window;
    // the result tells whether the file arrived.
    bool download(const std::string& path) {
        return DownloadWindow::StahniSoubor(t.app->log, t.app->window, server.url(path), target.string());
    }
    const std::vector<int>& progress() { return t.ui->views.download.percents; }

    test::LoopbackHttpServer server;
    test::TestApp t{false};
    fs::path target = t.dir / "zData_Demo.bak";
};

TEST_F(DownloadWindowTest, AnnouncedSizeMovesTheBarToTheEnd) {
    ASSERT_TRUE(download("/file/6000000"));
    EXPECT_EQ(t.dir.read("zData_Demo.bak").size(), 6000000u);
    // The name shown is the text after the address's last slash, which here is the size in the
    // path.
    EXPECT_EQ(t.ui->views.download.file, "6000000");
    ASSERT_FALSE(progress().empty());
    EXPECT_EQ(progress().back(), 100);
    EXPECT_TRUE(std::is_sorted(progress().begin(), progress().end()));
    EXPECT_TRUE(t.ui->messages.empty());
    EXPECT_EQ(t.ui->downloadWindowsCreated, 1);
    EXPECT_EQ(t.ui->downloadWindowsReleased, 1);
    // The window is shown once and hidden once, matching one creation and one release.
    EXPECT_EQ(t.ui->views.download.windowShown, (std::vector<bool>{true, false}));
}

TEST_F(DownloadWindowTest, WithoutAnnouncedSizeTheBarStaysButTheFileArrives) {
    ASSERT_TRUE(download("/nolength/2000000"));
    EXPECT_EQ(t.dir.read("zData_Demo.bak").size(), 2000000u);
    // Without an announced size no percent can be worked out, so none is recorded.
    EXPECT_TRUE(progress().empty());
}

TEST_F(DownloadWindowTest, ErrorStatusIsShownAndNothingIsWritten) {
    EXPECT_FALSE(download("/downloads/"));
    EXPECT_EQ(t.ui->views.download.file, "");
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].text, "Chyba při stahování HTTP/1.1 404 Not Found");
    EXPECT_TRUE(t.logHas("Chyba při stahování HTTP/1.1 404 Not Found"));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(DownloadWindowTest, PrerusitAsksAndYesStopsTheTransfer) {
    // The operator presses "Přerušit" once half of the file has arrived.
    bool pressed = false;
    t.ui->whileWaiting = [&] {
        // The stall address stops sending halfway, so 50 is the last percent until the stop;
        // pressed keeps the button from being pressed twice.
        if (!pressed && !progress().empty() && progress().back() == 50) {
            pressed = true;
            t.ui->downloadStop();
        }
    };
    t.ui->answers = {true};
    EXPECT_FALSE(download("/stall/8000000"));
    ASSERT_EQ(t.ui->questions.size(), 1u);
    EXPECT_EQ(t.ui->questions[0].text, "Opravdu přerušit stahování souboru ?");
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].text, "Chyba při stahování Stahování bylo přerušeno");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(t.dir / "zData_Demo.bak.part"));
}

// The question stays open until the whole file has arrived: "Ano" still stops the download, and
// nothing of it is kept.
TEST_F(DownloadWindowTest, YesGivenAfterTheLastByteArrivedStillStops) {
    t.ui->whileWaiting = [&] {
        // Presses stop at the first wait, before any question has been asked.
        if (t.ui->questions.empty() && t.ui->downloadStop) t.ui->downloadStop();
    };
    t.ui->whileAsking = [&] {
        std::error_code ec;
        // Keeps the question open for up to 1000 waits of 5 ms, until all 3000000 bytes are in the
        // target.
        for (int i = 0; i < 1000 && fs::file_size(target, ec) != 3000000u; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(fs::file_size(target, ec), 3000000u) << "the transfer did not end while the question was open";
    };
    t.ui->answers = {true};
    EXPECT_FALSE(download("/file/3000000"));
    EXPECT_EQ(t.ui->questions.size(), 1u);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(DownloadWindow::downloadShown(t.app->log, t.app->window, server.url("/file/3000000"), target.string()).ok,
              true)
        << "the next download is not stopped by the last one's answer";
}

TEST_F(DownloadWindowTest, PrerusitAnsweredNoLetsTheTransferFinish) {
    t.ui->whileWaiting = [&] {
        if (t.ui->questions.empty() && t.ui->downloadStop) t.ui->downloadStop();
    };
    t.ui->answers = {false};
    EXPECT_TRUE(download("/file/3000000"));
    EXPECT_EQ(t.ui->questions.size(), 1u);
    EXPECT_TRUE(t.ui->messages.empty());
}

TEST(DownloadPercent, RoundsHalvesToEven) {
    struct Case {
        std::int64_t received, total;
        int percent;
    };
    // 1/200 is 0.5 and rounds to 0; 3/200 is 1.5 and 5/200 is 2.5, and both round to 2; the last
    // case holds sizes above 32 bits.
    for (const Case& c : {Case{0, 100, 0}, Case{1, 200, 0}, Case{3, 200, 2}, Case{5, 200, 2}, Case{199, 200, 100},
                          Case{200, 200, 100}, Case{3'000'000'000, 6'000'000'000, 50}})
        EXPECT_EQ(downloadPercent(c.received, c.total), c.percent) << c.received << "/" << c.total;
}

TEST(ChangesPage, OpensTheConfiguredAddressOrSaysWhichSettingToFill) {
    test::TestApp t(false);
    t.commands().openChangesPage();
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_NE(t.ui->messages[0].text.find("ZMENYURL"), std::string::npos);
    EXPECT_TRUE(t.os.openedUrls.empty());

    // An address that is neither http nor https is refused with a second message, and nothing is
    // opened.
    t.settings.zmenyUrl = "file:///etc/passwd";
    t.commands().openChangesPage();
    EXPECT_EQ(t.ui->messages.size(), 2u);
    EXPECT_TRUE(t.os.openedUrls.empty());

    t.settings.zmenyUrl = "https://www.example.cz/help/podklad/zmeny.htm";
    t.commands().openChangesPage();
    EXPECT_EQ(t.os.openedUrls, std::vector<std::string>{"https://www.example.cz/help/podklad/zmeny.htm"});
}

}  // namespace
}  // namespace vz
