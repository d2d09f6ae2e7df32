#include "app/installer.h"

#include "db/connection.h"
#include "session/login_dialog.h"

namespace vz {

Installer::Installer(const std::filesystem::path& executable, Ui& ui, Os& os, db::ConnectionFactory& connections)
    : log(executable),
      kwlib(log, ui, os),
      sql(log, ui),
      exec(log, calls),
      progress(state, log, ui, exec),
      ctx{state, log, ui, os, calls, connections, sql, exec, progress, kwlib},
      credentials(ctx),
      compatibilityLevel(ctx),
      serverChecks(ctx),
      runLock(ctx),
      catalogue(ctx, credentials, runLock, serverChecks, compatibilityLevel),
      backup(ctx, catalogue),
      scripts(ctx, compatibilityLevel),
      pages(ctx, credentials, runLock),
      startup(ctx, executable, credentials, pages, serverChecks, catalogue),
      connectedUsers(ctx),
      installDatabase(ctx, credentials, connectedUsers, pages),
      service(ctx, credentials, catalogue),
      mail(ctx, [this] { return startup.getRverze(); }),
      reinstallRun(ctx, {credentials, runLock, serverChecks, catalogue, compatibilityLevel, connectedUsers,
                         installDatabase, backup, pages, constraintSwitching, tableReconciliation,
                         templateTables, objects, service, mail}) {
    log.setUi(&ui);
    exec.setErrorReport([this](const std::string& title, const std::string& text, bool logIt) {
        progress._error(title, text, logIt);
    });
    state.ADC_master = connections.create();
    state.ADC_INSTAL = connections.create();
    state.ADC_data = connections.create();
    credentials.installConnectionHooks();
    compatibilityLevel.setPanelRefresh([this] { catalogue.dxListBoxClick(); });
    pages.setReinstallation([this] { reinstallRun.B_reinstalaceClick(); });
    startup.setReinstallation([this] { reinstallRun.B_UpravaClick(); });
    // The unattended modes log in with a dialog that is never shown.
    credentials.silentLogin = [this] {
        LoginDialog dialog(ctx, credentials);
        dialog.FormCreate();
        dialog.prihlaseni();
    };
}

}  // namespace vz
