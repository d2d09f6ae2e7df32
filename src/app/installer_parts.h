#pragma once
#include <filesystem>

#include "admin/backup.h"
#include "admin/backup_handover.h"
#include "admin/compatibility_level.h"
#include "admin/connected_users.h"
#include "admin/run_lock.h"
#include "app/database_catalogue.h"
#include "admin/new_database.h"
#include "app/pages.h"
#include "app/preview_workflow.h"
#include "app/reinstall_parts.h"
#include "app/reinstall_workflow.h"
#include "app/startup.h"
#include "constraints/column_indexes.h"
#include "constraints/constraint_catalogue.h"
#include "constraints/constraint_switching.h"
#include "engine/column_definitions.h"
#include "engine/install_database.h"
#include "engine/programmable_objects.h"
#include "engine/reinstall_preview.h"
#include "engine/reinstall_run.h"
#include "engine/script_runner.h"
#include "engine/table_reconciliation.h"
#include "engine/template_tables.h"
#include "run/database_list.h"
#include "support/page_views.h"
#include "run/phase_log.h"
#include "run/progress.h"
#include "run/progress_display.h"
#include "run/run_plan.h"
#include "run/run_state.h"
#include "run/selection.h"
#include "run/ui_operator.h"
#include "reporting/changes_page.h"
#include "reporting/mail_report.h"
#include "service/service_installer.h"
#include "session/credentials.h"
#include "session/server_checks.h"
#include "setup/environment.h"
#include "setup/sql_driver_installation.h"
#include "setup/sql_server_installation.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"
#include "support/ui_call_queue.h"
#include "support/unattended_ui.h"

namespace vz {

class Ui;
class Os;

// The parts of the program that `Installer` builds and owns: the run state and every
// subsystem, built and wired in dependency order. Only `Installer` (and the test kit) reach them.
struct InstallerParts {
    InstallerParts(const std::filesystem::path& executable, const Settings& settings, Ui& ui, Os& os,
                   db::ConnectionFactory& connections);
    InstallerParts(const InstallerParts&) = delete;
    InstallerParts& operator=(const InstallerParts&) = delete;

    // The configuration, read once before the program was built.
    const Settings& settings;
    RunState state;
    Log log;
    // The window as every subsystem reaches it: its boxes logged and closing themselves in
    // the unattended modes.
    UnattendedUi window;
    // The window's pages, and what the operator chose on them.
    PageViews views;
    Selection selection{views.run, views.choice};
    UiOperator person{window};
    KwLib kwlib;
    UiCallQueue calls;
    SqlHelpers sql;
    StatementRunner exec;
    Progress progress;
    PhaseLog phaseLog{log};
    ProgressDisplay progressDisplay{views.run};
    // The databases of the reinstallation run: planned by the workflow (or the "/ZEMOSTART"
    // start page), read by the run and the connected users' page.
    RunPlan plan;

    // ---- subsystems, in dependency order
    Environment environment;
    SqlDriverInstallation driverInstallation;
    SqlServerInstallation sqlServerInstallation;
    Credentials credentials;
    CompatibilityLevel compatibilityLevel;
    ServerChecks serverChecks;
    RunLock runLock;
    DatabaseList databases;
    DatabaseCatalogue catalogue;
    Backup backup;
    ScriptRunner scripts;
    ColumnDefinitions columnDefinitions{state, log, sql};
    ConstraintCatalogue constraintCatalogue{state, sql, progress};
    ColumnIndexes columnIndexes{state, log, sql, exec};
    ConstraintSwitching constraintSwitching{state, log, sql, exec, progress, constraintCatalogue, columnIndexes};
    TableReconciliation tableReconciliation{state, log, window, sql, exec, progress, columnDefinitions,
                                            constraintCatalogue, constraintSwitching,
                                            columnIndexes};
    TemplateTables templateTables{state, log, window, person, sql, exec, progress, scripts, credentials,
                                  constraintSwitching};
    ProgrammableObjects objects{state, log, window, sql, exec, progress, scripts, constraintSwitching};
    ReinstallPreview preview{state, log, sql, exec,
                             {columnDefinitions, templateTables, scripts, compatibilityLevel, backup}};
    ConnectedUsers connectedUsers;
    Pages pages;
    BackupHandover backupHandover;
    InstallDatabase installDatabase;
    ServiceInstaller service;
    MailReport mail;
    ReinstallParts reinstallParts{{credentials, compatibilityLevel, connectedUsers, installDatabase, backup, service,
                                   columnIndexes, constraintSwitching, tableReconciliation, templateTables, objects,
                                   preview}};
    ReinstallRun reinstallRun;
    ReinstallWorkflow workflow;
    PreviewWorkflow previewWorkflow;
    NewDatabase newDatabase;
    Startup startup;
    ChangesPage changesPage;
};

}  // namespace vz
