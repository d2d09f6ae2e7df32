#include "app/pages.h"

#include <exception>

#include "admin/connected_users.h"
#include "admin/run_lock.h"
#include "run/context.h"
#include "run/run_state.h"
#include "session/credentials.h"
#include "setup/sql_server_installation.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/ui_port.h"

namespace vz {

namespace {

// The six action buttons of the start page.
const char* const kStartPageButtons[] = {"B_Instal", "B_IstalaceKlienta", "B_ZalozNoveDemo",
                                         "B_ZalozDemo", "B_SQLExpress", "BMSInstall"};

std::string copyOf(const std::string& text, std::size_t from1, std::size_t count) {
    if (from1 == 0 || from1 > text.size()) return {};
    return text.substr(from1 - 1, count);
}

}  // namespace

std::string stampDate(const std::string& stamp) {
    return copyOf(stamp, 7, 2) + "." + copyOf(stamp, 5, 2) + "." + copyOf(stamp, 1, 4);
}

Pages::Pages(Context& ctx, Credentials& credentials, RunLock& runLock, RunPlan& plan, ConnectedUsers& users,
             SqlServerInstallation& sqlServer)
    : ctx_(ctx), plan_(plan), credentials_(credentials), runLock_(runLock), users_(users), sqlServer_(sqlServer) {}

void Pages::backToChoicePage() {
    Trace trace(ctx_.log, "TFrm_srvMain.B_zpetClick");
    ctx_.ui.showPage("Tab_Vyber");
}

void Pages::continueToRun() {
    Trace trace(ctx_.log, "TFrm_srvMain.Act_PokracovatExecute");
    ctx_.ui.showPage("Tab_Krok1");
    if (reinstallation_) reinstallation_();
    ctx_.ui.setEnabled("B_reinstalace", false);
}

void Pages::backToZemoStartPage() {
    Trace trace(ctx_.log, "TFrm_srvMain.Act_ZpetStartzZemoExecute");
    ctx_.ui.showPage("Tab_UvodzZemo");
}

void Pages::cancelReinstallation() {
    Trace trace(ctx_.log, "TFrm_srvMain.cxButton2Click");
    ctx_.ui.closeMainWindow();
}

void Pages::showUsersFromZemoStart() {
    Trace trace(ctx_.log, "TFrm_srvMain.B_SeznamUzivateluClick");
    ctx_.ui.showPage("Tab_Uzivatele");
    users_.prepareUsersPage();
    ctx_.ui.bindAction("B_UzivPokracovat", "Act_ZpetStartzZemo");
}

void Pages::installSqlExpress() {
    Trace trace(ctx_.log, "TFrm_srvMain.B_SQLExpressClick");
    if (sqlServer_.Instal2008()) ctx_.ui.showPage("Tab_Uvod");
}

void Pages::releaseRunLock() {
    Trace trace(ctx_.log, "TFrm_srvMain.Tab_UvodEnter");
    runLock_.ZruseniMrize();
}

void Pages::CreateTab_UvodzZemo() {
    Trace trace(ctx_.log, "TFrm_srvMain.CreateTab_UvodzZemo");
    try {
        fillTab_UvodzZemo();
    } catch (const std::exception& e) {
        // The page connects by itself; without the connections there is nothing to show, and
        // the operator must learn why before starting anything.
        ctx_.log.line("CreateTab_UvodzZemo " + std::string(e.what()));
        if (!ctx_.state.ADC_master->connected()) ctx_.state.noteFailure(ExitLoginRefused);
        ctx_.ui.showMessage(kApplicationTitle, e.what());
    }
}

void Pages::fillTab_UvodzZemo() {
    RunState& s = ctx_.state;
    s.ADC_master->setConnectionString(credentials_.GetSQLMaster());
    s.ADC_master->open();

    s.ADC_INSTAL->close();
    s.FNAZEVINSTAL = "ZDATA_INSTALC";
    credentials_.SETSQLInstal(credentials_.Sestavuj(s.FNAZEVINSTAL));
    ctx_.ui.setVisible("Group_Sluzba", false);
    s.ADC_INSTAL->open();

    s.ADC_data->close();
    s.ADC_data->setConnectionString(credentials_.Sestavuj(s.configuredDatabase));
    s.ADC_data->open();
    s.FObnovainstal = true;

    ctx_.ui.setText("lx_Databaze", s.configuredDatabase);
    const std::string versionQuery = "select DATUMCOMPILACE  FROM REI_AKTMODULY WHERE SOUBOR = 'ZEMO.EXE'";
    const std::string newVersion = ctx_.sql._SQLText(*s.ADC_INSTAL, versionQuery);
    const std::string currentVersion = ctx_.sql._SQLText(*s.ADC_data, versionQuery);
    ctx_.ui.setText("Lx_NovaVerze", newVersion);
    ctx_.ui.setText("lx_Aktualniverze", currentVersion);
    ctx_.ui.setText("Lx_NazevFirmy", ctx_.sql._SQLText(*s.ADC_data, "select NAZEV from C09501I"));
    ctx_.ui.setText("lx_NovaVerzeDatum", stampDate(newVersion));
    ctx_.ui.setText("Lx_AktualniVerzedatum", stampDate(currentVersion));

    s.FStringVerze = {";" + newVersion};
    s.ADC_data->close();
    plan_.databases = {s.configuredDatabase};
    ctx_.ui.setItems("dx_seznam", plan_.databases);
}

void Pages::DisableAllButtons() {
    Trace trace(ctx_.log, "TFrm_srvMain.DisableAllButtons");
    for (const char* button : kStartPageButtons) ctx_.ui.setEnabled(button, false);
}

void Pages::EnableAllButtons() {
    Trace trace(ctx_.log, "TFrm_srvMain.EnableAllButtons");
    for (const char* button : kStartPageButtons) ctx_.ui.setEnabled(button, true);
}

void Pages::SetProgressBar(const std::string& bar, const std::string& label, const std::string& control) {
    Trace trace(ctx_.log, "TFrm_srvMain.SetProgressBar");
    ctx_.ui.layOverProgressBar(bar, label, control);
    ctx_.ui.setVisible(control, true);
}

void Pages::showLog() {
    Trace trace(ctx_.log, "TFrm_srvMain.LL_LogClick");
    const Log::LogText log = ctx_.log.readCurrentLog();
    if (!log.read) {
        ctx_.ui.showMessage(kApplicationTitle, log.error);
        return;
    }
    ctx_.ui.showLogViewer(log.text);
}

}  // namespace vz
