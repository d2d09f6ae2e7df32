/*
 * Downloads one file on a worker thread while the UI thread pumps events and shows whole-percent
 * progress. The window's stop button asks a yes/no question through StopQuestion. Under its mutex,
 * StopQuestion decides whether the user's answer or the transfer's end comes first. StahniSoubor
 * shows errors itself and returns a bool; downloadShown hands the outcome back instead. Both
 * remove a file that arrived complete while a stop was chosen.
 */
#include "reporting/download_window.h"

#include <cmath>
#include <filesystem>
#include <thread>

#include "support/file_utils.h"
#include "support/log.h"
#include "support/ui_port.h"

namespace vz {

int downloadPercent(std::int64_t received, std::int64_t total) {
    // An unknown or zero total shows 0.
    if (total <= 0) return 0;
    // nearbyint follows the default rounding mode: to nearest, halves to even.
    const double percent = std::nearbyint(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    return static_cast<int>(std::fmax(0.0, std::fmin(100.0, percent)));
}

void StopQuestion::ask(const std::function<bool()>& question, TransferState& transfer) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A click while a question is open, or after the end is decided, is ignored.
        if (decided_ || open_) return;
        open_ = true;
    }
    bool stop = false;
    try {
        stop = question();
    } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The flag is cleared before rethrowing, so a later click can still ask.
        open_ = false;
        throw;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stop) {
        stopped_ = true;
        transfer.stopRequested = true;
    }
    open_ = false;
}

bool StopQuestion::decideEnd(const TransferState& transfer) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The end is fixed only once the transfer finished and no question is open. After that, ask
    // returns at once.
    if (!decided_ && transfer.finished && !open_) decided_ = true;
    return decided_;
}

bool StopQuestion::stopped() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

DownloadWindow::DownloadWindow(Log& log, Ui& ui) : log_(log), ui_(ui) {
    Trace trace(log_, "TFrm_http.FormCreate");
    // The window's button may be answered after this object is gone: it reaches only the stop
    // state and the question it owns together with the transfer.
    ui_.createDownloadWindow([&log, &ui, transfer = transfer_, question = stopQuestion_] {
        askToInterrupt(log, ui, *transfer, *question);
    });
}

DownloadWindow::~DownloadWindow() { ui_.releaseDownloadWindow(); }

bool DownloadWindow::StahniSoubor(Log& log, Ui& ui, const std::string& address, const std::string& target,
                                  const TransferOptions& options) {
    Trace trace(log, "TFrm_http.StahniSoubor");
    // The window's destructor releases the UI window when this function returns.
    DownloadWindow window(log, ui);
    window.options_ = options;
    window.FOdkud = address;
    window.FKam = target;
    ui.pageViews().download.showFile(addressFileName(address));
    window.Stahuj();
    return window.FJeOK;
}

DownloadOutcome DownloadWindow::downloadShown(Log& log, Ui& ui, const std::string& address, const std::string& target,
                                              const TransferOptions& options) {
    DownloadWindow window(log, ui);
    window.options_ = options;
    window.FOdkud = address;
    window.FKam = target;
    ui.pageViews().download.showFile(addressFileName(address));
    DownloadOutcome outcome = window.transferShown();
    // The file is removed before the outcome is turned into a failure.
    window.keepOnlyWhatArrivedUnstopped(outcome.ok);
    if (outcome.ok && window.fPreruseno) outcome = {false, "Stahování bylo přerušeno"};
    ui.pageViews().download.showWindow(false);
    return outcome;
}

void DownloadWindow::Stahuj() {
    Trace trace(log_, "TFrm_http.Stahuj");
    const DownloadOutcome outcome = transferShown();
    if (!outcome.ok) ui_.showMessage(kApplicationTitle, "Chyba při stahování " + outcome.error);
    // Success needs both a completed transfer and no stop.
    FJeOK = outcome.ok && !fPreruseno;
    keepOnlyWhatArrivedUnstopped(outcome.ok);
    ui_.pageViews().download.showWindow(false);
}

void DownloadWindow::keepOnlyWhatArrivedUnstopped(bool arrived) {
    // Stopped at the very moment the last byte arrived: the file is not kept either.
    if (!arrived || !fPreruseno) return;
    std::error_code ec;
    // The error_code overload keeps a missing file or a failed removal from throwing.
    std::filesystem::remove(pathFromUtf8(FKam), ec);
}

DownloadOutcome DownloadWindow::transferShown() {
    ui_.pageViews().download.showWindow(true);
    fPreruseno = false;

    DownloadOutcome outcome;
    // outcome is captured by reference, so the worker is joined on every path before outcome is
    // read or destroyed.
    std::thread worker([address = FOdkud, target = FKam, transfer = transfer_, options = options_, &outcome] {
        outcome = downloadFile(address, pathFromUtf8(target), *transfer, options);
    });
    try {
        // An open stop question holds the end: its "Ano" stops the download however far the
        // transfer got meanwhile.
        ui_.processEventsWhile([this] {
            followTransfer();
            // Pumping continues while a question is open, even after the transfer finished.
            return !stopQuestion_->decideEnd(*transfer_);
        });
    } catch (...) {
        // The transfer must not outlive the window it writes into.
        transfer_->stopRequested = true;
        worker.join();
        throw;
    }
    worker.join();
    // This last update shows the final count once the worker is done.
    followTransfer();
    fPreruseno = stopQuestion_->stopped();
    return outcome;
}

void DownloadWindow::followTransfer() {
    const std::int64_t total = transfer_->total;
    const std::int64_t received = transfer_->received;
    // Progress begins once anything is known. If the total is 0 but bytes arrive, FCelkem is 0 and
    // no percent is shown.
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
    // Repeats of one value cause no redraw: fifty updates at 42% draw once.
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    ui_.pageViews().download.showPercent(percent);
}

void DownloadWindow::askToInterrupt(Log& log, Ui& ui, TransferState& transfer, StopQuestion& question) {
    Trace trace(log, "TFrm_http.cxButton1Click");
    // Being static, this needs only the references captured at creation, never the window object.
    question.ask([&ui] { return ui.askYesNo("Upozornění", "Opravdu přerušit stahování souboru ?"); }, transfer);
}

}  // namespace vz
