/*
 * Relays a run's phases, positions, statement outcomes and status texts to the observers in the
 * order they were added. It keeps the last position and a count of failed statements. It records a
 * run's first error in the run state and shows the error in a box unless errors go only to the
 * log.
 */
#include "run/progress.h"

#include "run/run_state.h"
#include "run/selection.h"
#include "support/log.h"
#include "support/ui_port.h"

namespace vz {

void Progress::phaseStarted(const RunPhase& phase) {
    for (RunObserver* observer : observers_) observer->phaseStarted(phase);
}

void Progress::phaseEnded(const RunPhase& phase) {
    for (RunObserver* observer : observers_) observer->phaseEnded(phase);
}

// A single-position step moves the bar to its first position; the width plays no part here.
void Progress::reached(ProgressStep step) { pozice(progressPlace(step).first); }

void Progress::reached(ProgressStep stretch, int done, int total) {
    if (total < 1) return;
    const ProgressPlace place = progressPlace(stretch);
    // Example: a stretch at 56 with width 10 and 3 of 6 parts done gives 56 + progressShare(3, 6,
    // 10) = 56 + 5 = 61.
    pozice(place.first + progressShare(done, total, place.width));
}

void Progress::pozice(int position) {
    Trace trace(log_, "TFrm_srvMain.pozice");
    position_ = position;
    for (RunObserver* observer : observers_) observer->progressed(position);
    // Letting the window handle pending events after each move lets the bar repaint while a step
    // keeps this thread busy.
    ui_.processEvents();
}

void Progress::statementEnded(bool ok, const StatementFailure& failure) {
    if (!ok) ++failed_;
    for (RunObserver* observer : observers_) observer->statementEnded(ok, failure);
}

void Progress::_error(const std::string& Nadpis, const std::string& Hlaseni, bool log) {
    // A silenced error changes nothing: no log line, no flag, no text, no box.
    if (errorsSilenced_) return;
    // A box shown is logged by the window that shows it.
    const bool shown = !log_.errorsOnlyToLog();
    if (log && !shown) log_.line(Nadpis + " " + Hlaseni);
    // The flag is set for every reported error, but the text is taken only from the first one.
    state_.FBylaChyba = true;
    if (state_.FBylaChybaText.empty()) state_.FBylaChybaText = Nadpis + " " + Hlaseni;
    if (shown) ui_.showMessage(log_.masked(Nadpis), log_.masked(Hlaseni), Ui::MessageKind::error);
}

void Progress::takeErrorMode(ErrorMode mode) {
    Trace trace(log_, "TFrm_srvMain.RG_HlaseniClick");
    selection_.takeErrorMode(mode);
    // The log's routing follows the new choice at once.
    followErrorChoice();
}

void Progress::followErrorChoice() { log_.sendErrorsToLogOnly(selection_.errorMode() == ErrorMode::logOnly); }

void Progress::status(const std::string& text) {
    for (RunObserver* observer : observers_) observer->statusShown(text);
}

}  // namespace vz
