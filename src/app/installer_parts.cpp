#include "app/installer_parts.h"

#include "db/connection.h"
#include "session/login_dialog.h"

namespace vz {

InstallerParts::InstallerParts(const std::filesystem::path& executable, Ui& ui, Os& os, db::ConnectionFactory& connections)
    : log(executable),
      window(ui, log, [this] { return state.mode.boxesCloseThemselves(); }),
      kwlib(log, window, os),
      sql(log, window),
      exec(log, calls),
      progress(state, log, window),
      ctx{state, log, window, person, os, calls, connections, sql, exec, progress, kwlib},
      environment(ctx),
      driverInstallation(ctx),
      sqlServerInstallation(ctx, environment),
      credentials(ctx),
      compatibilityLevel(ctx),
      serverChecks(ctx),
      runLock(ctx),
      databases(ctx),
      catalogue(ctx, databases, credentials, runLock, serverChecks, compatibilityLevel),
      backup(ctx, databases),
      scripts(ctx, compatibilityLevel),
      connectedUsers(ctx, plan),
      pages(ctx, credentials, runLock, plan, connectedUsers, sqlServerInstallation),
      startup(ctx, executable, credentials, pages, serverChecks, catalogue, environment),
      installDatabase(ctx, credentials, connectedUsers),
      service(ctx, credentials, databases),
      mail(ctx, [this] { return startup.getRverze(); }),
      reinstallRun(ctx, plan,
                   {credentials, databases, compatibilityLevel, connectedUsers, installDatabase, backup,
                    constraintSwitching, tableReconciliation, templateTables, objects, service, preview}),
      workflow(ctx, plan, reinstallRun, runLock, serverChecks, connectedUsers, pages, mail, credentials,
               [this] { return startup.getRverze(); }),
      previewWorkflow(ctx, preview, installDatabase, credentials),
      newDatabase(ctx, credentials, executable.parent_path()),
      changesPage(ctx) {
    log.setUi(&window);
    // The run's observers, in the order they are told: the log's phase lines before the report,
    // the bar before the run lock's row.
    progress.observe(phaseLog);
    progress.observe(state.runReport);
    progress.observe(progressBar);
    progress.observe(runLock);
    exec.setOutcomeObserver([this](bool ok, const std::string& failure) { progress.statementEnded(ok, failure); });
    exec.setErrorReport([this](const std::string& title, const std::string& text, bool logIt) {
        progress._error(title, text, logIt);
    });
    state.ADC_master = connections.create();
    state.ADC_INSTAL = connections.create();
    state.ADC_data = connections.create();
    credentials.installConnectionHooks();
    serverChecks.setDriverSetup(&driverInstallation);
    sqlServerInstallation.setStartButtons([this](bool enabled) {
        if (enabled)
            pages.EnableAllButtons();
        else
            pages.DisableAllButtons();
    });
    sqlServerInstallation.setLogin([this](const std::string& user, const std::string& password) {
        credentials.setJmeno(user);
        credentials.setPassword(password);
    });
    compatibilityLevel.setPanelRefresh([this] { catalogue.showCurrentDatabase(); });
    pages.setReinstallation([this] { workflow.reinstallDatabases(); });
    startup.setReinstallation([this] { workflow.startReinstallation(); });
    startup.setNewDatabase([this] { newDatabase.runUnattended(); });
    startup.setPreview([this] { previewWorkflow.runUnattended(); });
    // The unattended modes log in with a dialog that is never shown.
    credentials.silentLogin = [this] {
        LoginDialog dialog(ctx, credentials);
        dialog.fillDefaults();
        dialog.prihlaseni();
    };
}

}  // namespace vz
