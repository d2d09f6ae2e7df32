#include "app/database_catalogue.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <vector>

#include "admin/compatibility_level.h"
#include "admin/run_lock.h"
#include "engine/install_catalogue.h"
#include "platform/private_folder.h"
#include "run/database_list.h"
#include "support/page_stack.h"
#include "support/choice_page.h"
#include "support/start_page.h"
#include "run/progress.h"
#include "run/selection.h"
#include "run/run_state.h"
#include "service/service_installer.h"
#include "session/credentials.h"
#include "session/server_checks.h"
#include "support/file_utils.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/sql_helpers.h"
#include "support/text_utils.h"
#include "support/ui_port.h"
#include "support/wait_cursor.h"

namespace vz {

namespace {

// A database name as one folder name: characters that would lead the path elsewhere (folder
// separators, drive colons) or that no folder name may hold become "_".
std::string folderNamePart(const std::string& name) {
    std::string part = name;
    std::replace_if(part.begin(), part.end(), [](char c) { return std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos; }, '_');
    return part;
}

// The object identifier of `object` in database `name`, asked from `master` by its three-part
// name; the database part is bracket-quoted so that any name is read as a name.
std::string objectIdOf(const std::string& name, const std::string& object) {
    return "object_ID(" + quoteLiteral(quoteIdentifier(name) + ".." + object) + ")";
}

}  // namespace

ServiceLocation splitServiceLocation(const std::string& reported) {
    ServiceLocation location;
    const auto separator = reported.find('\\');
    const std::string path = separator == std::string::npos ? reported : reported.substr(separator + 1);
    if (separator != std::string::npos) location.host = reported.substr(0, separator);
    const auto lastSeparator = path.find_last_of("\\:");
    if (lastSeparator != std::string::npos) location.folder = path.substr(0, lastSeparator + 1);
    return location;
}

bool DatabaseCatalogue::listDatabases() {
    Trace trace(log_, "TFrm_srvMain.B_InstalClick");
    RunState& s = state_;

    startPage_.offerListing(false);
    // Errors of the listing go to the log only; the reinstallation takes the choice shown on its
    // page. The start page's operations after the listing report as before it.
    const auto logOnly = log_.errorsToLogOnlyWhile();
    selection_.setErrorMode(ErrorMode::logOnly);
    WaitCursor wait(ui_);

    // Every statement of the login, the lock and the listing must succeed for an unattended run:
    // a list left short would take a database for one that is not there.
    const long long failedBefore = progress_.failedStatements();
    if (!credentials_.prihlaseni()) {
        wait.release();
        startPage_.offerListing(true);
        return false;
    }

    // The developers' test server in their own office gets no service installation offered.
    const std::string officeNetwork = settings_.officeNetwork;
    const std::string officeServer = settings_.officeServer;
    if (!officeNetwork.empty() && !officeServer.empty() &&
        kwlib_._LocalIP().find(officeNetwork) != std::string::npos && upperAscii(s.FServer) == upperAscii(officeServer))
        s.FNeSluzbaini = true;

    if (const Outcome locked = runLock_.KontrolaInstalace(); !locked.isDone()) {
        s.noteFailure(locked.exitStatus(), locked.reason);
        wait.release();
        startPage_.offerListing(true);
        s.ADC_master->close();
        return false;
    }

    auto databases = sql_._SQLOpen(*s.ADC_master, catalogue::kServerDatabasesQuery);
    s.FSeznamDBZemo.clear();
    selection_.listDatabases({});
    std::vector<std::string> listed;
    for (; databases && !databases->eof(); databases->next()) {
        const std::string name = databases->field(0).asString();
        if (sql_._SQLInt(*s.ADC_master, "select " + objectIdOf(name, "C0000")) <= 0) continue;
        if (sql_._SQLInt(*s.ADC_master, "select " + objectIdOf(name, "T20KFH")) <= 0) continue;
        listed.push_back(name);
        s.FSeznamDBZemo.push_back(listedRecord(name));
    }
    Nuluj(databases);
    selection_.listDatabases(listed);

    pages_.show(Page::choice);
    wait.release();
    checks_.CheckSQL2014ServicePack();
    // The operator reads the errors in the log and chooses; an unattended run ends here.
    if (progress_.failedStatements() != failedBefore && s.mode.runsWithoutOperator()) {
        const std::string reason = "Při přihlášení a načtení seznamu databází selhal příkaz SQL, podrobnosti jsou v logu";
        log_.line(reason);
        s.noteFailure(ExitRunFailed, reason);
        return false;
    }
    return true;
}

DBZemo DatabaseCatalogue::listedRecord(const std::string& name) {
    const RunState& s = state_;
    DBZemo rec;
    rec.Nazev = name;
    rec.Archivace = s.FBackupINI;
    rec.InstalSluzba = !s.FNeSluzbaini;

    // A service that has reported within the last two minutes, as "host\program path". The
    // name is outside input: bracket-quoted as an identifier, and the literals (the inner
    // statement of EXEC included) have their apostrophes doubled.
    const std::string table = quoteIdentifier(name) + "..C0ZEMOLUZBA_AKTIVITA";
    const std::string reported = trimmed(sql_._SQLText(
        *s.ADC_master,
        "if OBJECT_ID(" + quoteLiteral(table) + ")>0 and exists(select 1 FROM " + quoteIdentifier(name) +
            ".sys.all_columns where object_id = OBJECT_ID(" + quoteLiteral(table) + ") and name = 'CESTASLUZBA') " +
            " EXEC (" +
            quoteLiteral("select  CESTASLUZBY=HOSTNAMESLUZBA+'\\'+CESTASLUZBA from " + table +
                         " where SPID = 0 and  DATEADD(MINUTE,+2,AKTIVITA)>GETDATE()") +
            ") else " + "select CESTASLUZBY='' "));

    if (!reported.empty()) {
        const ServiceLocation location = splitServiceLocation(reported);
        rec.JeInstalSluzba = true;
        rec.HostnameSluzba = location.host;
        rec.CestaSluzba = location.folder;
    } else {
        rec.JeInstalSluzba = false;
        rec.CestaSluzba = defaultServiceFolder(name);
        rec.HostnameSluzba.clear();
    }
    rec.NazevSluzby = "ZEMOSluzba_" + name;
    return rec;
}

std::string DatabaseCatalogue::defaultServiceFolder(const std::string& name) const {
#ifdef _WIN32
    return "C:\\VELTAR\\ZEMOSLUZBA_" + folderNamePart(name) + "\\";
#else
    // Elsewhere the same folder lies under the work folder.
    return utf8Of(pathFromUtf8(state_.FTemp2) / pathFromUtf8("ZEMOSLUZBA_" + folderNamePart(name))) + "/";
#endif
}

void DatabaseCatalogue::showCurrentDatabase() {
    Trace trace(log_, "TFrm_srvMain.dxListBoxClick");
    const auto filling = databases_.whileFillingPanel();
    if (state_.FVerze <= 8) return;

    const std::string name = selection_.currentDatabase();
    if (name.empty()) {
        // No current database: nothing the level button could act on.
        choicePage_.showDatabase("");
        choicePage_.showLevel("");
        choicePage_.offerLevelRaise(false);
        return;
    }
    choicePage_.showDatabase(name);
    const std::string level = std::to_string(level_.VratLevel(name));
    choicePage_.showLevel(level);
    choicePage_.offerLevelRaise(level == "90" || level == "100" || level == "110");

    showService(databases_.NajdiDB(name));
}

void DatabaseCatalogue::keepServiceChoice(bool install) {
    Trace trace(log_, "TFrm_srvMain.Ch_InstalSluzbaPropertiesEditValueChanged");
    databases_.editCurrent([install](DBZemo& rec) { rec.InstalSluzba = install; });
}

void DatabaseCatalogue::keepServiceFolder(const std::string& folder) {
    Trace trace(log_, "TFrm_srvMain.E_CestaSluzbaPropertiesEditValueChanged");
    databases_.editCurrent([&folder](DBZemo& rec) { rec.CestaSluzba = folder; });
}

void DatabaseCatalogue::showService(const DBZemo& rec) {
    choicePage_.showBackup(rec.Archivace);
    std::string folder = rec.CestaSluzba;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    // Only a missing folder of this computer's own form is created (a Windows path reported by a
    // service is not one on other systems), as one nobody else controls; an existing one is
    // left as it is until the service is installed into it, which refuses one it cannot use.
    std::error_code ec;
    if (!folder.empty() && pathFromUtf8(folder).is_absolute() && !std::filesystem::exists(pathFromUtf8(folder), ec))
        preparePrivateFolder(pathFromUtf8(folder));

    ServiceOptions options;
    options.install = rec.InstalSluzba;
    options.installed = rec.JeInstalSluzba;
    options.folder = rec.CestaSluzba;
    options.host = rec.HostnameSluzba;
    // A service can be removed only on the computer it runs on; whatever the database shown
    // before allowed, this one's service is installed here.
    options.actionEnabled = rec.JeInstalSluzba ? service_.runsHere(rec.HostnameSluzba) : service_.installableHere();
    choicePage_.showServiceOptions(options);
}

}  // namespace vz
