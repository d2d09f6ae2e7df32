#include "admin/backup.h"

#include "run/database_list.h"
#include "run/operator.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "support/clock.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/ui_port.h"

namespace vz {

std::string _setMinStrLen(const std::string& text, int length, char fill) {
    std::string out = text;
    while (static_cast<int>(out.size()) < length) out.insert(out.begin(), fill);
    return out;
}

std::string getFormatedDateTime(const std::tm& time) {
    return _setMinStrLen(std::to_string(time.tm_year + 1900), 4) + _setMinStrLen(std::to_string(time.tm_mon + 1), 2) +
           _setMinStrLen(std::to_string(time.tm_mday), 2) + "_" + _setMinStrLen(std::to_string(time.tm_hour), 2) +
           _setMinStrLen(std::to_string(time.tm_min), 2);
}

std::string Backup::backupFileName(std::string folder, const std::string& database) const {
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder + "\\" + database + "_Reinstalace_" + getFormatedDateTime(now_ ? now_() : localTimeNow()) + ".bak";
}

bool Backup::wanted() {
    const RunState& s = state_;
    // The database's own choice: the check box shows whichever database was clicked last. A
    // database without a record keeps the configured default.
    return databases_.NajdiDBIndex(s.target.name) >= 0 ? databases_.NajdiDB(s.target.name).Archivace
                                                          : s.FBackupINI;
}

std::string Backup::plannedFile() {
    RunState& s = state_;
    std::string folder;
    auto settings = sql_._SQLOpen(*s.target.ADC_data, "select * from C0994I where TYPBACKUPU=1");
    if (settings && !settings->eof()) folder = settings->field("CESTA").asString();
    Nuluj(settings);
    return backupFileName(folder, s.target.name);
}

Outcome Backup::BackupDatabaze() {
    Trace trace(log_, "TFrm_srvMain.BackupDatabaze");
    RunState& s = state_;
    if (!wanted()) return Outcome::done();
    const std::string file = plannedFile();

    progress_.status("Záloha databáze do " + file);
    ui_.processEvents();

    auto result = sql_._SQLOpen(*s.ADC_INSTAL, "EXEC IP99_BackupR " + quoteLiteral(s.target.name) + "," +
                                                       quoteLiteral(file) + ",'','',0,0,''");
    // No answer from the procedure is no proof of a backup: the run must stop.
    if (!result || result->eof() || result->field("NAVRAT").isNull() || result->field("NAVRAT").asInt() != 0) {
        const std::string reason = result && !result->eof() ? result->field("TextovaChyba").asString() : std::string();
        ui_.setCursor(Ui::Cursor::Default);
        person_.tell(kApplicationTitle, "Záloha databáze se nezdařila " + reason);
        Nuluj(result);
        return Outcome::stopped(Outcome::Cause::BackupFailed, "Záloha databáze se nezdařila");
    }
    log_.line("Záloha databáze do " + file);
    s.runReport.backupFile(file);
    Nuluj(result);
    return Outcome::done();
}

void Backup::keepBackupChoice(bool backup) {
    Trace trace(log_, "TFrm_srvMain.Ch_backupPropertiesEditValueChanged");
    databases_.editCurrent([backup](DBZemo& rec) { rec.Archivace = backup; });
}

}  // namespace vz
