#pragma once
#include <string>

namespace vz {

struct Context;
class Credentials;
class RunLock;
class ServerChecks;
class DatabaseCatalogue;
class CompatibilityLevel;
class ConnectedUsers;
class InstallDatabase;
class Backup;
class Pages;
class ConstraintSwitching;
class TableReconciliation;
class TemplateTables;
class ProgrammableObjects;
class ServiceInstaller;
class MailReport;

// The reinstallation run: the chosen (or configured) databases, the install database, the
// connected users, and then each database in turn through the phases of the engine.
class ReinstallRun {
public:
    struct Parts {
        Credentials& credentials;
        RunLock& runLock;
        ServerChecks& checks;
        DatabaseCatalogue& catalogue;
        CompatibilityLevel& level;
        ConnectedUsers& users;
        InstallDatabase& installDatabase;
        Backup& backup;
        Pages& pages;
        ConstraintSwitching& constraints;
        TableReconciliation& tables;
        TemplateTables& templates;
        ProgrammableObjects& objects;
        ServiceInstaller& service;
        MailReport& mail;
    };

    ReinstallRun(Context& ctx, Parts parts) : ctx_(ctx), p_(parts) {}
    ReinstallRun(const ReinstallRun&) = delete;
    ReinstallRun& operator=(const ReinstallRun&) = delete;

    // "Spustit reinstalaci": confirmation, the run list, the install database, the users.
    void B_UpravaClick();
    // Reinstalls every database of `dx_seznam`, in order.
    void B_reinstalaceClick();
    // Whether some chosen database gets the application's service installed during the run.
    bool JeInstalaceSluzby();
    // Reinstalls `FNazevDatabaze`; false when the whole run must stop.
    bool VlastniInstalace();
    // Version stamps of the customer database and of the install database.
    std::string VerzeOld();
    std::string verzenew();
    // Compares the editions and asks when they differ; false: skip this database.
    bool versionConfirmation();

private:
    bool unattended() const;   // "/AUTO" or "/SLUZBASTART": nobody answers, the window closes
    bool interactive() const;  // no run-mode flag at all
    void prepareRun();
    void stopRun();
    void endUnattendedRun();

    Context& ctx_;
    Parts p_;
};

}  // namespace vz
