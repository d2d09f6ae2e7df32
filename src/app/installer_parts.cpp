/*
 * Builds every part of the installer from the executable path, settings, window, OS and connection
 * factory, then wires the parts together. The initializer list hands each part the shared run
 * state, log and window, plus the parts it works with. Members are built in the order the header
 * declares them, so the workflow reaches startup only through a lambda, which runs when the
 * workflow calls it. The body registers the progress observers, routes statement outcomes and
 * errors into progress, creates the three database connections and installs the silent login of
 * the unattended modes.
 */
#include "app/installer_parts.h"

#include "db/connection.h"
#include "session/login_dialog.h"

namespace vz {

// The window's lambda asks the run mode, each time a box opens, whether the box closes itself.
// State is declared before the window, so it already exists when the lambda first runs.
InstallerParts::InstallerParts(const std::filesystem::path& executable, const Settings& settings, Ui& ui, Os& os,
                               db::ConnectionFactory& connections)
    : settings(settings),
      log(executable, &settings),
      window(ui, log, settings, [this] { return state.mode.boxesCloseThemselves(); }),
      views(ui.pageViews()),
      kwlib(log, window, os),
      sql(log, window),
      exec(log, calls),
      progress(state, log, window, selection),
      environment(log, views.side, views.start, os, kwlib),
      driverInstallation(state, log, settings, window, person, os, kwlib),
      sqlServerInstallation(state, log, settings, window, views.start, person, os, kwlib, environment),
      credentials(state, log, settings, window, views.side, views.choice, exec),
      compatibilityLevel(state, log, window, sql, exec),
      serverChecks(state, log, settings, window, os, sql),
      runLock(state, log, settings, person, sql, exec),
      databases(state, log, selection),
      catalogue(state, log, settings, window, views.pages, views.start, views.choice, selection, sql, progress, kwlib,
                databases, credentials, runLock, serverChecks, compatibilityLevel, service),
      backup(state, log, window, person, sql, progress, databases),
      scripts(state, log, window, calls, connections, sql, exec, progress, compatibilityLevel),
      connectedUsers(state, log, window, views.users, os, sql, plan),
      pages(state, log, window, views.pages, views.run, views.start, views.zemoStart, views.choice, views.users, sql,
            credentials, runLock, plan, connectedUsers, sqlServerInstallation),
      backupHandover(state, log, settings, os, sql),
      installDatabase(state, log, settings, window, person, sql, progress, kwlib, credentials, connectedUsers,
                      backupHandover),
      service(state, log, settings, window, person, os, sql, credentials, databases),
      mail(state, log, settings, sql, kwlib),
      reinstallRun(state, log, settings, window, views.run, person, sql, exec, progress, plan, reinstallParts,
                   reinstallParts),
      workflow(state, log, window, selection, views.pages, views.run, views.side, views.start, person, progress, plan, reinstallRun,
               runLock, serverChecks, connectedUsers, pages,
               mail, credentials,
               [this] { return startup.getRverze(); }),
      previewWorkflow(state, log, window, selection, progress, preview, installDatabase, credentials),
      newDatabase(state, log, settings, window, person, sql, kwlib, credentials, backupHandover,
                  executable.parent_path()),
      startup(state, log, settings, window, views.pages, views.run, views.side, views.start, views.choice, selection,
              os, progress, executable, credentials, pages, serverChecks, catalogue, environment, columnIndexes,
              {workflow, previewWorkflow, newDatabase}),
      changesPage(log, window, os, settings) {
    // The log is built before the window because the window needs the log, so the window is
    // attached to the log only here.
    log.setUi(&window);
    // The report masks what the log masks.
    state.runReport.maskWith([this](const std::string& text) { return log.masked(text); });
    // The run's observers, in the order they are told: the log's phase lines before the report,
    // the window's bar before the run lock's row.
    progress.observe(phaseLog);
    progress.observe(state.runReport);
    progress.observe(progressDisplay);
    progress.observe(runLock);
    // Each statement the runner executes reports success or failure to progress. Progress counts
    // the failed ones, and the unattended preview compares that count before and after it runs.
    exec.setOutcomeObserver([this](bool ok, const StatementFailure& failure) { progress.statementEnded(ok, failure); });
    // A failed read is a failed statement of the run as well, never an empty answer taken for success.
    sql.setOutcomeObserver([this](bool ok, const StatementFailure& failure) { progress.statementEnded(ok, failure); });
    // Error boxes raised by the runner go through progress, which decides about logging from the
    // logIt flag, instead of going straight to the window.
    exec.setErrorReport([this](const std::string& title, const std::string& text, bool logIt) {
        progress._error(title, text, logIt);
    });
    // The master, install and target data connections come from the factory. They are created
    // after every part holds its reference to state, and before the credentials' hooks are
    // installed.
    state.ADC_master = connections.create();
    state.ADC_INSTAL = connections.create();
    state.target.ADC_data = connections.create();
    credentials.installConnectionHooks();
    // The driver setup is handed over as a pointer, after both parts are fully built.
    serverChecks.setDriverSetup(&driverInstallation);
    // The unattended modes log in with a dialog that is never shown.
    credentials.silentLogin = [this] {
        // The settings parameter is not captured and does not outlive the constructor, so
        // this->settings names the member.
        LoginDialog dialog(state, log, this->settings, window, credentials);
        dialog.fillDefaults();
        // Windows authentication comes from the settings and overrides whatever fillDefaults
        // chose, and only then does prihlaseni run.
        dialog.fields.ntAuthentication = this->settings.windowsAuthentication;
        dialog.prihlaseni();
    };
}

}  // namespace vz
