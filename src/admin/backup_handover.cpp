#include "admin/backup_handover.h"

#include <exception>
#include <system_error>

#include "platform/os.h"
#include "platform/system_error_text.h"
#include "run/run_state.h"
#include "support/atomic_file.h"
#include "support/file_utils.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/sql_helpers.h"
#include "support/text_utils.h"

namespace vz {

std::optional<std::string> BackupHandover::serverMachine() {
    auto answer = sql_._SQLOpen(*state_.ADC_master, "SELECT CAST(SERVERPROPERTY('MachineName') AS nvarchar(128))");
    std::optional<std::string> machine;
    if (answer && !answer->eof() && !answer->field(0).isNull()) machine = trimmed(answer->field(0).asString());
    Nuluj(answer);
    if (machine && machine->empty()) machine.reset();
    return machine;
}

std::string BackupHandover::problem() {
    if (!settings_.serverBackupFolder.empty()) return {};
    const auto machine = serverMachine();
    const std::string key = "nastavte v sekci SQL souboru vurazavur.ini klíč SLOZKAPROSERVER (sdílená složka, "
                            "do které tento počítač zapíše zálohu a ze které ji server přečte)";
    if (!machine)
        return "Nelze zjistit, na kterém počítači server " + state_.FServer + " běží, a tedy zda přečte zálohu "
               "z tohoto počítače: " + key;
    const std::string here = os_.computerName();
    if (upperAscii(*machine) == upperAscii(here)) return {};
    return "Server " + state_.FServer + " běží na počítači " + *machine + ", ne na tomto (" + here +
           "), a zálohu z tohoto počítače nepřečte: " + key;
}

BackupHandover::HandedOver BackupHandover::pathForServer(const std::string& localFile) {
    if (std::string refusal = problem(); !refusal.empty()) return {{}, std::move(refusal)};
    const std::string folder = settings_.serverBackupFolder;
    if (folder.empty()) {
        letServerRead(localFile);
        return {localFile, {}};
    }
    const auto local = pathFromUtf8(localFile);
    const auto copy = pathFromUtf8(folder) / local.filename();
    try {
        replaceFileWithCopyOf(copy, local);
    } catch (const std::exception& e) {
        return {{}, "Zálohu " + localFile + " nelze zkopírovat do složky " + folder + " (klíč SLOZKAPROSERVER): " +
                        e.what()};
    }
    log_.line("Záloha " + localFile + " zkopírována pro server do " + utf8Of(copy));
    copy_ = copy;
    return {utf8Of(copy), {}};
}

void BackupHandover::removeCopy() {
    if (!copy_) return;
    std::error_code ec;
    std::filesystem::remove(*copy_, ec);
    if (ec) log_.line("Kopii zálohy " + utf8Of(*copy_) + " nelze smazat: " + errorText(ec));
    copy_.reset();
}

void BackupHandover::letServerRead(const std::string& file) {
    // Elsewhere than on Windows the server's account is the system's to arrange.
    if (os_.windowsVersionCode() == 0) return;
    // sys.dm_server_services: service_account of each service of the instance (VIEW SERVER STATE).
    auto services = sql_._SQLOpen(*state_.ADC_master,
                                  "SELECT service_account FROM sys.dm_server_services WHERE filename LIKE '%sqlservr.exe%'");
    std::string account;
    if (services && !services->eof()) account = trimmed(services->field(0).asString());
    const bool read = services != nullptr;
    Nuluj(services);
    const std::string upper = upperAscii(account);
    if (upper == "LOCALSYSTEM" || upper == "NT AUTHORITY\\SYSTEM") return;   // reads every file
    if (account.empty() || account.find_first_of(":()") != std::string::npos) {
        log_.line("Účet služby SQL Serveru " + std::string(read ? "nelze použít (" + account + ")" : "nelze zjistit") +
                  ": právo číst zálohu " + file + " mu nebylo dáno; server ji přečte, jen má-li k ní přístup");
        return;
    }
    const auto granted =
        os_.startProcessArgs(os_.systemFolder() + "\\icacls.exe", {file, "/grant", account + ":(R)"}, true);
    if (granted.started && granted.exitCode == 0)
        log_.line("Účet " + account + " služby SQL Serveru smí číst zálohu " + file);
    else
        log_.line("Účtu " + account + " služby SQL Serveru nelze dát právo číst zálohu " + file + ": " +
                  (granted.started ? "icacls skončil s kódem " + std::to_string(granted.exitCode) : granted.errorText));
}

}  // namespace vz
