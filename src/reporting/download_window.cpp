#include "reporting/download_window.h"

#include <cmath>
#include <filesystem>
#include <thread>

#include "support/log.h"
#include "support/ui_port.h"

namespace vz {

int downloadPercent(std::int64_t received, std::int64_t total) {
    if (total <= 0) return 0;
    // nearbyint follows the default rounding mode: to nearest, halves to even.
    const double percent = std::nearbyint(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    return static_cast<int>(std::fmax(0.0, std::fmin(100.0, percent)));
}

DownloadWindow::DownloadWindow(Log& log, Ui& ui) : log_(log), ui_(ui) {
    Trace trace(log_, "TFrm_http.FormCreate");
    ui_.createDownloadWindow([this] { askToInterrupt(); });
}

DownloadWindow::~DownloadWindow() { ui_.releaseDownloadWindow(); }

bool DownloadWindow::StahniSoubor(Log& log, Ui& ui, const std::string& address, const std::string& target) {
    Trace trace(log, "TFrm_http.StahniSoubor");
    DownloadWindow window(log, ui);
    window.FOdkud = address;
    window.FKam = target;
    ui.setText("TFrm_http.L_Soubor", addressFileName(address));
    window.Stahuj();
    return window.FJeOK;
}

void DownloadWindow::Stahuj() {
    Trace trace(log_, "TFrm_http.Stahuj");
    ui_.setVisible("TFrm_http", true);
    fPreruseno = false;

    DownloadOutcome outcome;
    std::thread worker([this, &outcome] { outcome = downloadFile(FOdkud, FKam, transfer_); });
    try {
        ui_.processEventsWhile([this] {
            followTransfer();
            return !transfer_.finished;
        });
    } catch (...) {
        // The transfer must not outlive the window it writes into.
        transfer_.stopRequested = true;
        worker.join();
        throw;
    }
    worker.join();
    followTransfer();

    if (!outcome.ok) {
        log_.line("Chyba při stahování " + outcome.error);
        ui_.showMessage(kApplicationTitle, "Chyba při stahování " + outcome.error);
    }
    FJeOK = outcome.ok && !fPreruseno;
    // Stopped at the very moment the last byte arrived: the file is not kept either.
    if (outcome.ok && fPreruseno) {
        std::error_code ec;
        std::filesystem::remove(FKam, ec);
    }
    ui_.setVisible("TFrm_http", false);
}

void DownloadWindow::followTransfer() {
    const std::int64_t total = transfer_.total;
    const std::int64_t received = transfer_.received;
    if (!begun_ && (total > 0 || received > 0)) {
        begun_ = true;
        HttpWorkBegin(total);
    }
    if (begun_) HttpWork(received);
}

void DownloadWindow::HttpWorkBegin(std::int64_t total) { FCelkem = total; }

void DownloadWindow::HttpWork(std::int64_t received) {
    if (FCelkem == 0) return;
    const int percent = downloadPercent(received, FCelkem);
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    ui_.setValue("TFrm_http.Progress", percent);
}

void DownloadWindow::askToInterrupt() {
    Trace trace(log_, "TFrm_http.cxButton1Click");
    if (!ui_.askYesNo("Upozornění", "Opravdu přerušit stahování souboru ?")) return;
    fPreruseno = true;
    FJeOK = false;
    transfer_.stopRequested = true;
}

}  // namespace vz
