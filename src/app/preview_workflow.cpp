/*
 * Produces a reinstallation preview of one database, for the operator or unattended. previewOf
 * prepares the install database with ObnovaDat and points the target connection at the database.
 * It then computes the preview inside a phase reported to progress, logs the lines about data loss
 * and writes HTML and JSON files beside the main log, registering both with the run report.
 * previewCurrentDatabase shows the result in a report window. runUnattended finds the configured
 * database, records each problem as a failure with its exit code and closes the window.
 */
#include "app/preview_workflow.h"

#include <exception>

#include "app/run_planning.h"
#include "run/selection.h"
#include "engine/install_database.h"
#include "engine/preview_files.h"
#include "engine/reinstall_preview.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "session/credentials.h"
#include "support/clock.h"
#include "support/file_utils.h"
#include "support/log.h"
#include "support/text_utils.h"
#include "support/ui_port.h"
#include "support/wait_cursor.h"

namespace vz {

std::optional<PreviewWorkflow::Written> PreviewWorkflow::previewOf(const std::string& database) {
    RunState& s = state_;
    // The wait cursor is held for the whole call and released before each message box.
    WaitCursor wait(ui_);
    // The preview compares with the catalogue of the release the run would install.
    if (!installDatabase_.ObnovaDat().isDone()) return std::nullopt;

    // The target is closed before its name and connection string change.
    s.target.ADC_data->close();
    s.target.name = database;
    // An unattended run and the mail report after a preview have always named the previewed database.
    s.lastWorkedOnBecomesConfigured(database);
    s.target.ADC_data->setConnectionString(credentials_.Sestavuj(database));
    try {
        s.target.ADC_data->open();
    } catch (const std::exception& e) {
        const std::string text = "Chyba při připojení databáze " + database;
        log_.line(text + ": " + e.what());
        wait.release();
        ui_.showMessage(kApplicationTitle, text);
        return std::nullopt;
    }

    progress_.phaseStarted({Phase::Preview, database});
    Written written;
    try {
        written.preview = preview_.compute();
    } catch (const db::ConnectionLostError&) {
        throw;   // the unattended start ends on it with its reason
    } catch (const std::exception& e) {
        wait.release();
        ui_.showMessage(kApplicationTitle, "Náhled změn se nezdařil: " + std::string(e.what()));
        return std::nullopt;
    }
    // The loss lines are logged before the files are written, so they reach the log even when
    // writing fails.
    for (const auto& line : written.preview.lossLines()) log_.line(line);
    // A write failure is only logged, and htmlFile stays empty; callers read an empty htmlFile as
    // "no files".
    try {
        const PreviewFiles files =
            writePreviewFiles(log_.mainLogPath().parent_path(), written.preview, localTimeNow());
        written.htmlFile = utf8Of(files.html);
        log_.line("Náhled změn zapsán do " + written.htmlFile + " a " + utf8Of(files.json));
        state_.runReport.previewFile(written.htmlFile);
        state_.runReport.previewFile(utf8Of(files.json));
    } catch (const std::exception& e) {
        log_.line("Náhled změn nelze zapsat: " + std::string(e.what()));
    }
    progress_.phaseEnded({Phase::Preview, database});
    return written;
}

void PreviewWorkflow::previewCurrentDatabase() {
    Trace trace(log_, "TFrm_srvMain.B_NahledClick");
    const std::string current = selection_.currentDatabase();
    // An empty selection, and any entry whose text starts with "Nová" (rfind at position 0 is a
    // prefix test), is refused.
    if (current.empty() || current.rfind("Nová", 0) == 0) {
        ui_.showMessage("Chyba", "Není vybraná žádná databáze ");
        return;
    }
    const auto written = previewOf(current);
    if (!written) return;
    const Preview& p = written->preview;
    // The report window still opens when the files could not be written; it just gets no file
    // name.
    if (written->htmlFile.empty())
        ui_.showMessage(kApplicationTitle, "Náhled změn nelze zapsat vedle logu; více v logu.");
    ui_.showReport("Náhled změn databáze " + p.database, previewHtml(p), written->htmlFile);
}

void PreviewWorkflow::runUnattended() {
    Trace trace(log_, "TFrm_srvMain.runUnattendedPreview");
    RunState& s = state_;
    // When several listed databases match the configured one, the last match is taken.
    const std::vector<std::string> found = listedAsConfigured(selection_.listedDatabases(), s.configuredDatabase);
    const std::string database = found.empty() ? std::string() : found.back();
    if (database.empty()) {
        const std::string missing =
            "Databáze " + s.configuredDatabase + " nebyla na serveru nalezena mezi databázemi ZEMO";
        log_.line(missing);
        s.noteFailure(ExitDatabaseNotFound, missing);
        ui_.closeMainWindow();
        return;
    }
    // The count of failed statements is taken before the preview. Every statement that fails
    // during it raises the count through the observers wired at construction.
    const long long failedBefore = progress_.failedStatements();
    const auto written = previewOf(database);
    if (!written) {
        // Which exit code is used depends on FObnovainstal: ExitRunFailed when it is set,
        // ExitInstallDatabaseFailed otherwise.
        s.noteFailure(s.FObnovainstal ? ExitRunFailed : ExitInstallDatabaseFailed,
                      "Náhled změn databáze " + database + " se nepodařilo připravit");
    } else {
        // A read that failed leaves the preview short of what it would have found.
        if (progress_.failedStatements() != failedBefore) {
            const std::string incomplete =
                "Náhled změn databáze " + database + " není úplný: selhal příkaz SQL, podrobnosti jsou v logu";
            log_.line(incomplete);
            s.noteFailure(ExitRunFailed, incomplete);
        }
        if (written->htmlFile.empty()) s.noteFailure(ExitRunFailed, "Náhled změn nelze zapsat vedle logu");
        if (!written->preview.emptyCatalogue.empty())
            s.noteFailure(ExitInstallDatabaseFailed,
                          "Tabulka katalogu reinstalační databáze je prázdná: " + written->preview.emptyCatalogue);
        if (written->preview.losesData())
            s.noteFailure(ExitDataLoss, "Reinstalace by v databázi " + database + " ztratila data");
    }
    // The window closes on every path except the early return for a missing database, which closes
    // it itself.
    ui_.closeMainWindow();
}

}  // namespace vz
