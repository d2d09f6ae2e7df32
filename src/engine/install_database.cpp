#include "engine/install_database.h"

#include <filesystem>

#include "admin/backup_handover.h"
#include "admin/connected_users.h"
#include "engine/install_catalogue.h"
#include "run/operator.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "session/credentials.h"
#include "support/file_utils.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/sql_helpers.h"
#include "support/text_utils.h"
#include "support/ui_port.h"

namespace vz {

namespace {

bool isBlank(const std::string& text) { return trimmed(text).empty(); }

}  // namespace

std::string InstallDatabase::findInstallDatabase(db::ResultSet& databases) {
    for (databases.first(); !databases.eof(); databases.next()) {
        const std::string name = databases.field("name").asString();
        if (!catalogue::hasInstallPrefix(name)) continue;
        const std::string marker = quoteIdentifier(name) + ".." + catalogue::kInstallMarkerTable;
        if (sql_._SQLInt(*state_.ADC_master, "select object_ID(" + quoteLiteral(marker) + ")") > 0)
            return name;
    }
    return {};
}

bool InstallDatabase::createInstallDatabase(db::ResultSet& databases) {
    const std::string name = catalogue::kInstallDatabase;
    db::Connection& master = *state_.ADC_master;
    for (databases.first(); !databases.eof(); databases.next()) {
        const std::string found = databases.field("name").asString();
        // Only a database of exactly this name stands in the way of the new one; longer names
        // with the prefix are somebody else's and stay.
        if (!catalogue::hasInstallPrefix(found) || found.size() != name.size()) continue;
        if (state_.mode.behavesAsAutoStart()) {
            log_.line("Existovala neznámá databáze " + name + ". Provedl se výmaz této databáze");
        } else if (!person_.ask("Upozornění",
                                    "Databáze " + name + " existuje, ale není založena pro zemo.Lze ji vymazat? ")) {
            person_.tell(kApplicationTitle, "Nelze pokračovat v instalaci");
            ui_.setCursor(Ui::Cursor::Default);
            return false;
        }
        sql_._SQLExec(master, "DROP DATABASE " + quoteIdentifier(name));
    }
    state_.FNAZEVINSTAL = name;
    sql_._SQLExec(master, "CREATE DATABASE " + quoteIdentifier(name));
    return true;
}

std::string InstallDatabase::unpackingProblem() const {
    const bool archived = std::filesystem::exists(pathFromUtf8(state_.FTemp) / "ZDATA_INSTAL.ZIP");
    if (!archived || !state_.FTemp2.empty()) return {};
    return "Instalační archiv ZDATA_INSTAL.ZIP nelze rozbalit: pracovní složka programu není k dispozici (důvod je "
           "v souboru vurazavur.log). Reinstalace ukončena.";
}

std::optional<std::string> InstallDatabase::installBackupFile() {
    const RunState& s = state_;
    const std::filesystem::path programFolder = pathFromUtf8(s.FTemp);
    const auto archive = programFolder / "ZDATA_INSTAL.ZIP";
    if (std::filesystem::exists(archive)) {
        if (s.FTemp2.empty()) return std::nullopt;  // no usable work folder (logged at start)
        const std::filesystem::path unpacked = pathFromUtf8(s.FTemp2) / "ZDATA_INSTAL.DAT";
        std::error_code ec;
        std::filesystem::remove(unpacked, ec);
        const int result = kwlib_._unZip(utf8Of(archive), s.FTemp2, "*.*");
        if (result < 0 || !std::filesystem::is_regular_file(unpacked, ec)) {
            log_.line("Soubor " + utf8Of(archive) + " nelze rozbalit do " + s.FTemp2 + " (výsledek " +
                              std::to_string(result) + ")");
            return std::nullopt;
        }
        return utf8Of(unpacked);
    }
    const std::string configured = settings_.databazeInstal;
    if (!isBlank(configured)) return utf8Of(programFolder / pathFromUtf8(configured));
    return utf8Of(programFolder / "ZDATA_INSTAL.DAT");
}

void InstallDatabase::disconnectSessions() {
    db::Connection& master = *state_.ADC_master;
    const int own = sql_._SQLInt(master, "select @@SPID");
    auto sessions = sql_._SQLOpen(master, "exec sp_who2");
    if (sessions) {
        for (sessions->first(); !sessions->eof(); sessions->next()) {
            const auto spid = sessionNumber(sessions->field("spid").asString());
            if (!spid || *spid < 50) continue;
            if (sessions->field("dbname").asString() != state_.FNAZEVINSTAL || *spid == own) continue;
            const std::string number = std::to_string(*spid);
            sql_._SQLExec(master, "if @@SPID <> " + number + " kill " + number);
            users_.send(sessions->field("hostname").asString(),
                        "Byl jste odpojen od databáze.Provádí se instalace nové verze.Ukončete zemo,protože "
                        "následující operace se neprovedou");
        }
    }
    Nuluj(sessions);
}

Outcome InstallDatabase::ObnovaDat() {
    Trace trace(log_, "TFrm_srvMain.ObnovaDat");
    RunState& s = state_;
    if (s.FObnovainstal) return Outcome::done();
    db::Connection& master = *s.ADC_master;
    progress_.status("Obnova databáze");
    const bool restore = !settings_.bezRestore;
    // A kit that cannot be unpacked where nobody else controls it, or a server that cannot read
    // the backup, is refused before anything on the server changes.
    std::string problem = restore ? unpackingProblem() : std::string();
    if (restore && problem.empty()) problem = handover_.problem();
    if (!problem.empty()) {
        ui_.setCursor(Ui::Cursor::Default);
        person_.tell(kApplicationTitle, problem);
        return Outcome::stopped(Outcome::Cause::InstallDatabaseFailed, problem);
    }

    auto databases = sql_._SQLOpen(master, catalogue::kServerDatabasesQuery);
    if (databases) {
        const std::string found = findInstallDatabase(*databases);
        if (!found.empty()) {
            s.FNAZEVINSTAL = found;
        } else if (!createInstallDatabase(*databases)) {
            Nuluj(databases);
            return Outcome::stopped(Outcome::Cause::InstallDatabaseFailed, "Nelze pokračovat v instalaci");
        }
    } else {
        // No listing: nothing is known to stand in the way of the install database.
        s.FNAZEVINSTAL = catalogue::kInstallDatabase;
        sql_._SQLExec(master, "CREATE DATABASE " + quoteIdentifier(s.FNAZEVINSTAL));
    }
    Nuluj(databases);
    const std::string name = s.FNAZEVINSTAL;

    std::string file1, file2;
    {
        auto files = sql_._SQLOpen(master, "EXEC " + quoteIdentifier(name) + "..sp_helpfile");
        if (!files || files->fieldIndex("filename") < 0) {
            Nuluj(files);
            const std::string failed = "Systémová chyba.Zkontrolujte databáze na MSSQL";
            person_.tell(kApplicationTitle, failed);
            return Outcome::stopped(Outcome::Cause::InstallDatabaseFailed, failed);
        }
        if (!files->eof()) {
            file1 = trimmed(files->field("filename").asString());
            files->next();
            if (!files->eof()) file2 = trimmed(files->field("filename").asString());
        }
        Nuluj(files);
    }

    const auto unpacked = installBackupFile();
    if (!unpacked) {
        ui_.setCursor(Ui::Cursor::Default);
        person_.tell(kApplicationTitle, "Instalační archiv ZDATA_INSTAL.ZIP nelze rozbalit. Více informací v "
                                            "souboru vurazavur.log. \r\n Reinstalace ukončena.");
        return Outcome::stopped(Outcome::Cause::InstallBackupMissing, "Instalační archiv ZDATA_INSTAL.ZIP nelze rozbalit");
    }
    std::string backupFile = *unpacked;
    std::string logical1, logical2;
    std::optional<BackupHandover::CopyRemoval> copyRemoval;
    if (restore) {
        const auto forServer = handover_.pathForServer(backupFile);
        copyRemoval.emplace(handover_);
        if (!forServer.handedOver()) {
            ui_.setCursor(Ui::Cursor::Default);
            person_.tell(kApplicationTitle, forServer.refusal);
            return Outcome::stopped(Outcome::Cause::InstallDatabaseFailed, forServer.refusal);
        }
        backupFile = forServer.path;
        const std::string fileList = "RESTORE FILELISTONLY FROM DISK = " + quoteLiteral(backupFile);
        log_.line(fileList);
        auto list = sql_._SQLOpen(master, fileList);
        if (!list || list->eof()) {
            Nuluj(list);
            ui_.setCursor(Ui::Cursor::Default);
            person_.tell(kApplicationTitle, "Reinstalační databáze nenalezena " + backupFile +
                                           ". Více informací v souboru vurazavur.log. \r\n Reinstalace ukončena.");
            return Outcome::stopped(Outcome::Cause::InstallBackupMissing, "Reinstalační databáze nenalezena " + backupFile);
        }
        logical1 = list->field(0).asString();
        list->next();
        if (!list->eof()) logical2 = list->field(0).asString();
        Nuluj(list);
    }

    disconnectSessions();

    if (restore) {
        std::string statement = "RESTORE DATABASE " + quoteIdentifier(name) + " FROM DISK=" +
                                quoteLiteral(backupFile) + "WITH MOVE " + quoteLiteral(logical1) + " TO " +
                                quoteLiteral(file1) + " , ";
        // A backup of a single file has nothing to move as its second file.
        if (!logical2.empty()) statement += "MOVE " + quoteLiteral(logical2) + " TO " + quoteLiteral(file2) + " , ";
        statement += "replace";
        progress_.phaseStarted({Phase::InstallDatabaseRestore, statement});
        if (!sql_._SQLExec(master, statement)) {
            const std::string failed = "Chyba při obnově reinstalační databáze " + backupFile;
            person_.tell(kApplicationTitle, failed);
            return Outcome::stopped(Outcome::Cause::InstallDatabaseFailed, failed);
        }
        progress_.phaseEnded({Phase::InstallDatabaseRestore, statement});
    } else {
        log_.line("Reinstalační databáze " + name + " se ze zálohy neobnovuje (BEZRESTORE=1)");
    }

    try {
        credentials_.connectInstallDatabase(name);
    } catch (const std::exception&) {
        person_.tell(kApplicationTitle, "Chyba při připojení databáze " + name);
        return Outcome::stopped(Outcome::Cause::InstallDatabaseUnreachable, "Chyba při připojení databáze " + name);
    }

    progress_.status("");
    s.FObnovainstal = true;
    return Outcome::done();
}

}  // namespace vz
