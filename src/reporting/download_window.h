#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "reporting/http_download.h"

namespace vz {

class Log;
class Ui;

// The stop question of one download, shared by the window's button and the download: while it is
// open the download's end waits for the answer, and once the end is decided no question is
// asked any more. So "Ano" given at any time before the end stops the download, even one whose
// last byte has arrived meanwhile.
class StopQuestion {
public:
    // "Přerušit": asks `question` unless the end is decided; "Ano" (true) asks the transfer to
    // stop and stops the download.
    void ask(const std::function<bool()>& question, TransferState& transfer);
    // Decides the end once the transfer has ended and no question is open; false while either
    // still runs.
    bool decideEnd(const TransferState& transfer);
    // Whether the operator stopped the download (read once the end is decided).
    bool stopped() const;

private:
    mutable std::mutex mutex_;
    bool open_ = false;
    bool decided_ = false;
    bool stopped_ = false;
};

// The download window `TFrm_http` without its widgets: one object per download. The transfer
// runs on a thread of its own while the window's events flow, so that the bar moves and
// "Přerušit" answers. The window's button and the transfer share only their stop state and the
// stop question; this object alone writes `fPreruseno` and `FJeOK`, once the end is decided.
class DownloadWindow {
public:
    DownloadWindow(Log& log, Ui& ui);
    ~DownloadWindow();
    DownloadWindow(const DownloadWindow&) = delete;
    DownloadWindow& operator=(const DownloadWindow&) = delete;

    // The whole download of `address` into `target` in a window of its own; true when the
    // file is there complete. Every failure has been shown to the operator.
    // `options` say how the transfer checks the server and when a stalled one ends.
    static bool StahniSoubor(Log& log, Ui& ui, const std::string& address, const std::string& target,
                             const TransferOptions& options = {});
    // The same download in the window, but its failure is the caller's to tell: the outcome
    // says why (a stop by the operator included).
    static DownloadOutcome downloadShown(Log& log, Ui& ui, const std::string& address, const std::string& target,
                                         const TransferOptions& options = {});

    // The transfer, with the window shown.
    void Stahuj();
    // The transfer started with this announced size (0: not announced).
    void HttpWorkBegin(std::int64_t total);
    // So many bytes of the body have arrived.
    void HttpWork(std::int64_t received);
    // "Přerušit": asks, and on "Ano" stops the download (its transfer asked to stop).
    static void askToInterrupt(Log& log, Ui& ui, TransferState& transfer, StopQuestion& question);

    std::string FKam;
    std::string FOdkud;
    bool FJeOK = false;
    std::int64_t FCelkem = 0;   // 64 bits: template backups are larger than 2 GiB
    bool fPreruseno = false;

private:
    // Shows the window and runs the transfer to its end; `fPreruseno` tells whether the operator
    // stopped it.
    DownloadOutcome transferShown();
    void keepOnlyWhatArrivedUnstopped(bool arrived);
    void followTransfer();

    Log& log_;
    Ui& ui_;
    TransferOptions options_;
    std::shared_ptr<TransferState> transfer_ = std::make_shared<TransferState>();
    std::shared_ptr<StopQuestion> stopQuestion_ = std::make_shared<StopQuestion>();
    bool begun_ = false;
    int shownPercent_ = -1;
};

// Percent of `received` out of `total`, rounded to the nearest integer, halves to even.
int downloadPercent(std::int64_t received, std::int64_t total);

}  // namespace vz
