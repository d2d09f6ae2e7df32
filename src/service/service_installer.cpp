#include "service/service_installer.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "run/database_target.h"
#include "run/operator.h"
#include "run/run_state.h"
#include "platform/command_line.h"
#include "platform/held_file.h"
#include "platform/os.h"
#include "platform/private_folder.h"
#include "session/credentials.h"
#include "setup/publisher_check.h"
#include "support/atomic_file.h"
#include "run/database_list.h"
#include "support/file_utils.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/sql_helpers.h"
#include "support/text_utils.h"
#include "support/ui_port.h"
#include "support/wait_cursor.h"

namespace vz {

namespace {

constexpr const char* kInstallerName = "ZemoSluzbaInstal.exe";
// The oldest service that works with this installer was compiled on this day.
constexpr const char* kOldestUsableService = "20171121";
constexpr const char* kUacKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

std::string folderOf(const std::string& cestaSluzba) {
    const auto last = cestaSluzba.rfind('\\');
    return last == std::string::npos ? cestaSluzba : cestaSluzba.substr(0, last);
}

}  // namespace

std::string serviceInstallParameters(const std::string& database, const std::string& server, const std::string& login,
                                     const std::string& password, const std::string& serviceFolder) {
    return "/I " + quoteArgument(database) + " " + quoteArgument(server) + " " + quoteArgument(login) + " " +
           quoteArgument(password) + " " + quoteArgument(folderOf(serviceFolder));
}

std::string serviceRemoveParameters(const std::string& database) { return "/U " + quoteArgument(database); }

bool serviceVersionUsable(const std::string& datumCompilace) {
    return datumCompilace.substr(0, 8) > kOldestUsableService;
}

std::filesystem::path ServiceInstaller::installerFile() const {
    return pathFromUtf8(state_.FTemp) / kInstallerName;
}

void ServiceInstaller::tell(const std::string& text) {
    ui_.setCursor(Ui::Cursor::Default);
    person_.tell(kApplicationTitle, log_.masked(text));
}

bool ServiceInstaller::Instal_ZemoSluzbaInstal() {
    Trace trace(log_, "TFrm_srvMain.Instal_ZemoSluzbaInstal");
    RunState& s = state_;
    db::Connection& data = *s.target.ADC_data;
    try {
        if (data.connected() && upperAscii(data.currentDatabase()) != upperAscii(s.target.name)) data.close();
        data.setConnectionString(credentials_.Sestavuj(s.target.name));
        data.open();
    } catch (const std::exception& e) {
        log_.line("Služba: databázi " + s.target.name + " nelze připojit: " + e.what());
        tell("K databázi " + s.target.name + " se nelze připojit, služba se neinstaluje." + "\r\n" + e.what());
        return false;
    }

    auto rows = sql_._SQLOpen(data, "select datumcompilace from Rei_aktmoduly where SOUBOR = 'zemosluzba.exe'");
    if (!rows) return true;   // the failure has been reported; the installer's own query tells the rest
    const bool found = !rows->eof();
    const std::string stamp = found ? rows->field("datumcompilace").asString() : std::string();
    Nuluj(rows);
    if (found && serviceVersionUsable(stamp)) return true;
    // Only warnings: the installer is written and run all the same.
    if (found)
        tell("Nelze spustit službu, protože platná verze služby v nainstalované verzi na databázi " + s.target.name +
             " musí být od verze 20171121." + "\r\n" + " Nainstalujte aktuální reinstalaci.");
    else
        tell("Služba není v nainstalované verzi. " + std::string("\r\n") + "Nainstalujte aktuální reinstalaci.");
    return true;
}

bool ServiceInstaller::writeInstaller() {
    const std::string& database = state_.target.name;
    auto rows = sql_._SQLOpen(*state_.target.ADC_data,
                                  "select * from Rei_aktmoduly where SOUBOR =  'ZemoSluzbaInstal.exe' ");
    if (!rows) {
        tell("Instalační program služby nelze načíst z databáze " + database + ".");
        return false;
    }
    db::Value::Bytes program;
    if (!rows->eof() && rows->fieldIndex("ULOHA") >= 0) {
        const db::Value& uloha = rows->field("ULOHA");
        if (const auto* bytes = uloha.bytes()) {
            program = *bytes;
        } else {
            const std::string text = uloha.asString();
            program.assign(text.begin(), text.end());
        }
    }
    Nuluj(rows);
    if (program.empty()) {
        tell("Instalační program služby (" + std::string(kInstallerName) + ") není v databázi " + database + "." +
             "\r\n" + "Nainstalujte aktuální reinstalaci.");
        return false;
    }

    const std::filesystem::path file = installerFile();
    try {
        // Written whole under a new name and renamed into place: a link left where the installer
        // goes is replaced, never written through.
        replaceFileContent(file, std::string_view(reinterpret_cast<const char*>(program.data()), program.size()));
    } catch (const std::exception& e) {
        log_.line("Instalační program služby nelze zapsat: " + std::string(e.what()));
        tell("Instalační program služby nelze zapsat do souboru " + utf8Of(file) + ".");
        return false;
    }
    return true;
}

bool ServiceInstaller::installerTrusted(std::optional<HeldFile>& held) {
    const std::string file = utf8Of(installerFile());
    const std::string problem = publisherProblem(os_, log_, file, settings_.servicePublisher);
    if (problem.empty()) return true;
    held.reset();   // a held file cannot be removed
    std::error_code ec;
    std::filesystem::remove(installerFile(), ec);
    const std::string text = "Instalační program služby nemá platný podpis vydavatele, nespustí se a byl smazán. " + problem;
    tell(text);
    return false;
}

void ServiceInstaller::run(Action action, const std::string& parameters) {
    // It runs elevated: only what its publisher signed, held from before the check until it has
    // ended, so that what runs is what was checked.
    std::optional<HeldFile> held(std::in_place, installerFile());
    if (!held->isHeld()) {
        tell("Instalační program služby " + utf8Of(installerFile()) + " nelze otevřít: " + held->error());
        return;
    }
    if (!installerTrusted(held)) return;
    const bool install = action == Action::Install;
    std::string startError;
    const int exitCode = ExecuteFile(utf8Of(installerFile()), parameters, kHidden | kWait | kElevated, &startError);
    std::string outcome;
    if (exitCode == -1)
        outcome = "Instalační program služby nelze spustit: " + startError;
    else if (exitCode != 0)
        outcome = std::string(install ? "Instalace" : "Odinstalace") + " služby se nezdařila, návratový kód " +
                  std::to_string(exitCode) + ".";
    if (!outcome.empty()) {
        tell(outcome);
        return;
    }
    tell(install ? " Instalace dokončena " : " Odinstalace dokončena ");
}

void ServiceInstaller::InstalujSluzbu() {
    Trace trace(log_, "TFrm_srvMain.InstalujSluzbu");
    const DBZemo rec = databases_.NajdiDB(state_.target.name);
    if (rec.InstalSluzba) change(Action::Install, rec);
}

void ServiceInstaller::OdinstalaceSluzby() {
    Trace trace(log_, "TFrm_srvMain.OdinstalaceSluzby");
    const DBZemo rec = databases_.NajdiDB(state_.target.name);
    if (rec.JeInstalSluzba) change(Action::Remove, rec);
}

void ServiceInstaller::change(Action action, const DBZemo& rec) {
    const RunState& s = state_;
    const bool install = action == Action::Install;
    if (!installableHere()) {
        tell("Službu pro ZEMO databáze " + s.target.name + " lze " + (install ? "nainstalovat" : "odinstalovat") +
             " jen z počítače s Windows.");
        return;
    }
    // The service runs its programs from there under SYSTEM: nobody else may put them there.
    // (A path of another system's form is not this computer's to prepare.)
    const std::filesystem::path folder = pathFromUtf8(rec.CestaSluzba);
    if (const std::string refused = install && folder.is_absolute() ? preparePrivateFolder(folder) : std::string();
        !refused.empty()) {
        tell("Složku služby " + rec.CestaSluzba + " nelze použít: " + refused);
        return;
    }
    WaitCursor wait(ui_);
    if (!Instal_ZemoSluzbaInstal()) return;
    if (!writeInstaller()) return;
    if (!install) {
        run(action, serviceRemoveParameters(s.target.name));
        return;
    }
    if (sql_._SQLInt(*s.target.ADC_data, "select dbo.if09_TESTWEBSLUZBA()") == 1)
        tell("Instalace nastaví webové služby na testovací servery (eet...) v ZemoSluzba.ini");
    run(action, serviceInstallParameters(s.target.name, s.FServer, s.FJmeno, s.FPassword, rec.CestaSluzba));
}

void ServiceInstaller::installOrRemoveService() {
    Trace trace(log_, "TFrm_srvMain.B_InstalSluzbyClick");
    const DBZemo rec = databases_.AktualniDB();
    if (rec.Nazev.empty()) return;   // no current database
    // A later unattended run and the mail report have always named the database whose service changed.
    state_.lastWorkedOnBecomesConfigured(rec.Nazev);
    const TargetScope target(state_.target, rec.Nazev);
    if (rec.JeInstalSluzba)
        OdinstalaceSluzby();
    else
        InstalujSluzbu();
}

bool ServiceInstaller::installedAfterReinstallation(const DBZemo& rec) const {
    return state_.mode.operatorChoosesDatabases() && rec.InstalSluzba && !rec.JeInstalSluzba;
}

void ServiceInstaller::afterReinstallation() {
    if (installedAfterReinstallation(databases_.NajdiDB(state_.target.name))) InstalujSluzbu();
}

bool ServiceInstaller::runsHere(const std::string& host) {
    return upperAscii(trimmed(host)) == upperAscii(trimmed(os_.computerName()));
}

bool ServiceInstaller::installsDuringRun(const std::vector<std::string>& databases) {
    // Elsewhere the run only tells that the service is installed from Windows: nothing to consent to.
    if (!installableHere()) return false;
    return std::any_of(databases.begin(), databases.end(),
                       [this](const std::string& name) { return installedAfterReinstallation(databases_.NajdiDB(name)); });
}

bool ServiceInstaller::installableHere() { return os_.runsWindowsPrograms(); }

int ServiceInstaller::ExecuteFile(const std::string& file, const std::string& parameters, int flags,
                                  std::string* startError) {
    // The parameters may carry the password: they are not traced.
    Trace trace(log_, "TFrm_srvMain.ExecuteFile");
    Os::ShellExecuteRequest request;
    request.file = file;
    request.parameters = parameters;
    request.verb = (flags & kElevated) && IsUACActive() ? "runas" : "";
    request.hidden = (flags & kHidden) != 0;
    request.wait = (flags & kWait) != 0;
    const Os::ProcessResult result = os_.shellExecute(request);
    if (!result.started) {
        if (startError) *startError = result.errorText;
        return -1;
    }
    return request.wait ? result.exitCode : 0;
}

bool ServiceInstaller::IsUACActive() {
    Trace trace(log_, "TFrm_srvMain.IsUACActive");
    if (os_.windowsVersion().major < 6) return false;
    const auto enableLua = os_.regReadNumber("HKEY_LOCAL_MACHINE", kUacKey, "EnableLUA");
    return enableLua && *enableLua != 0;
}

}  // namespace vz
