/*
 * Creates a customer database by restoring the template backup `<Nazev>.bak` from the program
 * folder under a new name on `ADC_master`. create runs the steps in order: login, choice and check
 * of the name, obtaining the backup (an existing file, else the archive `<Nazev>.zip` unpacked
 * through the work folder FTemp2, else a download from the DEMOURL setting), the server's data
 * folder, a handover to a path the server reads, RESTORE FILELISTONLY, and the RESTORE that
 * restoreStatement builds. unattended_ turns every message into a log line and chooses the
 * download without a window; creating_ keeps a second creation out while one runs.
 */
#include "admin/new_database.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <system_error>

#include "admin/backup_handover.h"
#include "run/operator.h"
#include "run/run_state.h"
#include "reporting/download_window.h"
#include "reporting/http_download.h"
#include "session/credentials.h"
#include "session/login_dialog.h"
#include "support/atomic_file.h"
#include "support/file_utils.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/scoped_flag.h"
#include "support/settings.h"
#include "support/sql_helpers.h"
#include "support/text_utils.h"
#include "support/ui_port.h"
#include "support/wait_cursor.h"

namespace vz {
namespace fs = std::filesystem;

namespace {

// The path of master's first data file cut just before "master.mdf" (found case-blind), e.g.
// "D:\Data\master.mdf" gives "D:\Data\", which ends with the delimiter restoreStatement expects.
constexpr char kDataFolderQuery[] =
    "SELECT SUBSTRING(physical_name, 1, CHARINDEX(N'master.mdf', LOWER(physical_name)) - 1)  FROM "
    "master.sys.master_files  WHERE database_id = 1 AND file_id = 1 ";

bool isFile(const fs::path& file) {
    std::error_code ec;
    // The error_code overload returns false instead of throwing when the path cannot be examined;
    // any existing entry, a folder too, counts.
    return fs::exists(file, ec);
}

// Moves a file, also across drives (the work folder may lie on another one). A copy goes to a
// file of its own beside the target and takes the target's name only when it is whole, as the
// target is used again at every later creation. Throws std::system_error when it fails; the
// target is then not there.
void moveFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // A rename is tried first; when it fails the copy takes over, and any error of removing the
    // source afterwards is dropped.
    fs::rename(from, to, ec);
    if (!ec) return;
    replaceFileWithCopyOf(to, from);
    fs::remove(from, ec);
}

}  // namespace

std::string newDatabaseNameProblem(const std::string& name) {
    // Empty names and names with a leading or trailing space are refused; "Firma 1" passes,
    // "Firma/1" and "A{1}" do not.
    bool usable = !name.empty() && name.front() != ' ' && name.back() != ' ';
    for (const char c : name) {
        // Path characters would move the files elsewhere; braces outside a literal are taken
        // by the ODBC driver for escapes and dropped.
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\\/:*?\"<>|{}").find(c) != std::string_view::npos)
            usable = false;
    }
    if (usable) return {};
    return "Název databáze nesmí být prázdný, začínat ani končit mezerou a nesmí obsahovat znaky \\ / : * ? \" < > | { }";
}

std::string restoreStatement(const std::string& name, const std::string& templateFile, const std::string& dataFolder,
                             const std::vector<BackupFile>& files) {
    std::string moves;
    int dataFiles = 0;
    int logFiles = 0;
    for (const BackupFile& file : files) {
        // Data and log files are counted apart: listed as data, log, data, log they get .mdf,
        // .ldf, _2.ndf, _2.ldf.
        const bool log = file.type == 'L';
        const int number = log ? ++logFiles : ++dataFiles;
        const std::string suffix = number == 1 ? (log ? ".ldf" : ".mdf") : "_" + std::to_string(number) + (log ? ".ldf" : ".ndf");
        if (!moves.empty()) moves += " ,\r\n ";
        moves += "MOVE " + quoteLiteral(file.logicalName) + " TO " + quoteLiteral(dataFolder + name + suffix);
    }
    // The name goes in as a quoted identifier and every path as a quoted literal; STATS asks the
    // server for progress messages.
    return " RESTORE DATABASE " + quoteIdentifier(name) + std::string(11, ' ') + "\r\n" +
           " FROM DISK = " + quoteLiteral(templateFile) + std::string(12, ' ') + "\r\n" + "with " + moves + " ,STATS ";
}

NewDatabase::NewDatabase(RunState& state, Log& log, const Settings& settings, Ui& ui, Operator& person,
                         SqlHelpers& sql, KwLib& kwlib, Credentials& credentials, BackupHandover& handover,
                         fs::path programFolder)
    : state_(state), log_(log), settings_(settings), ui_(ui), person_(person), sql_(sql), kwlib_(kwlib),
      credentials_(credentials),
      handover_(handover), programFolder_(std::move(programFolder)) {}

void NewDatabase::createDemoDatabase() {
    Trace trace(log_, "TFrm_srvMain.B_ZalozNoveDemoClick");
    ZalozeniDatabaze(kTemplateName, false);
}

void NewDatabase::createProductionDatabase() {
    Trace trace(log_, "TFrm_srvMain.B_ZalozDemoClick");
    ZalozeniDatabaze(kTemplateName, true);
}

void NewDatabase::ZalozeniDatabaze(const std::string& Nazev, bool Dotaz) {
    Trace trace(log_, "TFrm_srvMain.ZalozeniDatabaze");
    create(Nazev, Dotaz, Nazev);
}

void NewDatabase::runUnattended() {
    RunState& s = state_;
    // Set before create so that login, tell, step and download all take their unattended paths; it
    // is never cleared.
    unattended_ = true;
    step("Založení databáze " + s.newDatabaseName + " ze vzoru " + kTemplateName);
    bool created = false;
    {
        Trace trace(log_, "TFrm_srvMain.ZalozeniDatabaze");
        created = create(kTemplateName, false, s.newDatabaseName);
    }
    if (!created) {
        const std::string failed = "Databáze " + s.newDatabaseName + " nebyla založena";
        s.noteFailure(ExitNewDatabaseFailed, failed);
        step(failed);
    }
    // The window closes whatever the outcome; a failure has already set the exit status above.
    ui_.closeMainWindow();
}

bool NewDatabase::create(const std::string& Nazev, bool Dotaz, const std::string& givenName) {
    // The download window lets other buttons be pressed; one creation at a time.
    if (creating_) return false;
    // Reset on every exit from create, the early returns of the lambda included.
    ScopedFlag creating(creating_, true);
    RunState& s = state_;
    WaitCursor wait(ui_);
    const fs::path templateFile = programFolder_ / pathFromUtf8(Nazev + ".bak");
    bool created = false;
    // Each return inside ends the creation with created still false, while the flag, the wait
    // cursor and copyRemoval are undone on the way out.
    [&] {
        if (!login()) return;
        std::string name = givenName;
        if (Dotaz) {
            // The proposal shown to the operator is the template name plus "nova", e.g.
            // "zData_Demonova".
            name = Nazev + "nova";
            if (!ui_.askDatabaseName(name)) return;
        }
        if (const std::string problem = newDatabaseNameProblem(name); !problem.empty()) {
            tell(problem);
            return;
        }
        if (!obtainTemplate(Nazev, templateFile)) return;
        step("Vzorová záloha " + utf8Of(templateFile));

        const std::string dataFolder = sql_._SQLText(*s.ADC_master, kDataFolderQuery);
        // Without the server's data folder the files would land wherever the server chose. A
        // failed query has been reported; an empty answer is told here.
        if (dataFolder.empty()) {
            tell("Složku datových souborů serveru se nepodařilo zjistit (server nevrátil umístění databáze master)"
                 ". Instalace přerušena");
            return;
        }
        const auto forServer = handover_.pathForServer(utf8Of(templateFile));
        // Lives until the lambda returns, so it outlasts the restore that reads forServer.path.
        const BackupHandover::CopyRemoval copyRemoval(handover_);
        if (!forServer.handedOver()) {
            tell(forServer.refusal);
            return;
        }
        const auto files = templateFiles(forServer.path);
        if (!files) return;
        step("Obnova databáze " + name + " do složky " + dataFolder);
        const bool restored = sql_._SQLExec(*s.ADC_master, restoreStatement(name, forServer.path, dataFolder, *files));

        // Any template backup still left in the work folder is removed whether or not the restore
        // succeeded.
        const fs::path unpacked = pathFromUtf8(s.FTemp2) / pathFromUtf8(Nazev + ".bak");
        if (!s.FTemp2.empty() && isFile(unpacked)) kwlib_._DeleteFile(utf8Of(unpacked));
        if (restored) {
            tell("Databáze " + name + " založena ");
            created = true;
        }
    }();
    return created;
}

std::optional<std::vector<BackupFile>> NewDatabase::templateFiles(const std::string& templateFile) {
    // The names the backup gives its files are the template's own: the server lists them.
    auto listed = sql_._SQLOpen(*state_.ADC_master, "RESTORE FILELISTONLY FROM DISK = " + quoteLiteral(templateFile));
    std::vector<BackupFile> files;
    std::string refused;
    if (listed) {
        const int name = listed->fieldIndex("LogicalName");
        const int type = listed->fieldIndex("Type");
        // A listing without the LogicalName or Type column yields no files, and the data-and-log
        // check below then refuses it.
        for (listed->first(); name >= 0 && type >= 0 && !listed->eof(); listed->next()) {
            const std::string kind = trimmed(listed->field(type).asString());
            // An empty type becomes '?', so it is refused like a full-text or file stream entry;
            // only the last refused file is named.
            const BackupFile file{listed->field(name).asString(), kind.empty() ? '?' : kind.front()};
            if (file.type != 'D' && file.type != 'L') refused = file.logicalName + " (typ " + kind + ")";
            files.push_back(file);
        }
    }
    Nuluj(listed);
    const auto hasType = [&](char type) {
        return std::any_of(files.begin(), files.end(), [type](const BackupFile& f) { return f.type == type; });
    };
    if (!refused.empty()) {
        tell("Vzorová záloha " + templateFile + " obsahuje soubor " + refused +
             ", který se neumí obnovit. Instalace přerušena");
        return std::nullopt;
    }
    if (!hasType('D') || !hasType('L')) {
        tell("Server nepřečetl soubory vzorové zálohy " + templateFile + " (RESTORE FILELISTONLY). Instalace přerušena");
        return std::nullopt;
    }
    return files;
}

bool NewDatabase::login() {
    RunState& s = state_;
    // Interactively the credentials dialog does the whole login.
    if (!unattended_) return credentials_.prihlaseni();
    // An open master connection is reused as it is.
    if (s.ADC_master->connected()) return true;
    // As in the other unattended modes (a SQL Server login, or the account the program runs
    // under), but a refusal goes to the log only: nobody is there to confirm a message.
    s.FInstal_user = settings_.windowsAuthentication ? 2 : 0;
    s.ADC_master->setConnectionString(credentials_.GetSQLMaster());
    std::string reason;
    try {
        // The driver's exception text is kept as the detail of the log line; whether the
        // connection is open decides the outcome.
        s.ADC_master->open();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (s.ADC_master->connected()) return true;
    // What to check first, then the driver's own text as its detail.
    const std::string failed = loginFailureText(loginFailureOf(s.ADC_master->errors()), s.FServer);
    s.noteFailure(ExitNewDatabaseFailed, failed);
    step(failed + " " + reason);
    return false;
}

bool NewDatabase::obtainTemplate(const std::string& Nazev, const fs::path& templateFile) {
    const fs::path archive = programFolder_ / pathFromUtf8(Nazev + ".zip");
    // The download is tried only when neither the backup nor the archive exists; a failed one may
    // leave part of a file, which is deleted.
    if (!isFile(archive) && !isFile(templateFile) && !download(templateFile)) {
        if (isFile(templateFile)) kwlib_._DeleteFile(utf8Of(templateFile));
        return false;
    }
    // Unpacking is tried only when the backup is still missing and the archive exists.
    if (!isFile(templateFile) && isFile(archive) && !unpack(Nazev, templateFile)) return false;
    // Also catches an archive that held no backup of this name, since unpack returns true then.
    if (!isFile(templateFile)) {
        tell("Nenalezen soubor " + utf8Of(templateFile) + ". Instalace přerušena");
        return false;
    }
    return true;
}

bool NewDatabase::download(const fs::path& templateFile) {
    const std::string address = settings_.demoUrl;
    // Checked first, so an empty setting never starts a transfer.
    if (address.empty()) {
        tell("Adresa ke stažení vzorové databáze není nastavena: vyplňte klíč DEMOURL v sekci SQL souboru vurazavur.ini");
        return false;
    }
    step("Stahuji soubor " + address);
    TransferOptions options;
    options.silenceSeconds = settings_.transferSilence;
    // Interactively the download window carries the transfer; unattended, downloadFile runs it
    // directly and its error goes to the log.
    if (!unattended_) return DownloadWindow::StahniSoubor(log_, ui_, address, utf8Of(templateFile), options);
    TransferState transfer;
    const DownloadOutcome outcome = downloadFile(address, templateFile, transfer, options);
    if (!outcome.ok) step("Chyba při stahování " + outcome.error);
    return outcome.ok;
}

bool NewDatabase::unpack(const std::string& Nazev, const fs::path& templateFile) {
    const std::string workFolder = state_.FTemp2;
    if (workFolder.empty()) {
        // Never unpacked where somebody else could swap the backup (why is in the log).
        tell("Archiv " + utf8Of(programFolder_ / pathFromUtf8(Nazev + ".zip")) +
             " nelze rozbalit: pracovní složka programu není k dispozici (důvod je v souboru vurazavur.log). "
             "Instalace přerušena");
        return false;
    }
    step("Rozbalení archivu " + utf8Of(programFolder_ / pathFromUtf8(Nazev + ".zip")) + " do " + workFolder);
    // The unzip result is not examined; whether the backup appeared is checked by looking for the
    // file.
    kwlib_._unZip(utf8Of(programFolder_ / pathFromUtf8(Nazev + ".zip")), workFolder, "*.*");
    const fs::path unpacked = pathFromUtf8(workFolder) / pathFromUtf8(Nazev + ".bak");
    // Nothing unpacked under this name leaves the template missing, which obtainTemplate then
    // reports.
    if (!isFile(unpacked)) return true;
    try {
        moveFile(unpacked, templateFile);
    } catch (const std::system_error& e) {
        tell("Vzorovou zálohu " + utf8Of(unpacked) + " nelze přesunout do " + utf8Of(templateFile) + ": " + e.what() +
             ". Instalace přerušena");
        return false;
    }
    return true;
}

void NewDatabase::tell(const std::string& text) {
    // Unattended nobody could close a message box, so the text goes to the log instead.
    if (unattended_)
        log_.line(text);
    else
        person_.tell(kApplicationTitle, text);
}

void NewDatabase::step(const std::string& text) {
    // Interactively steps are not shown at all.
    if (unattended_) log_.line(text);
}

}  // namespace vz
