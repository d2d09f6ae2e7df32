/*
 * Declares ReinstallParts, one object that implements both RunAdministration and SchemaWork over a
 * single set of references. It can therefore be passed wherever either interface is wanted, as the
 * installer does by handing it to the reinstall run twice. Parts gathers the twelve parts it
 * forwards to, and p_ holds those references for the object's whole life.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/reinstall_steps.h"

namespace vz {

class Credentials;
class CompatibilityLevel;
class ConnectedUsers;
class InstallDatabase;
class Backup;
class ColumnIndexes;
class ConstraintSwitching;
class TableReconciliation;
class TemplateTables;
class ProgrammableObjects;
class ServiceInstaller;
class ReinstallPreview;

// The steps a reinstallation run asks for, done by the program's parts: each call is the
// named operation of the part that owns it.
class ReinstallParts : public RunAdministration, public SchemaWork {
public:
    // An aggregate of references built with braces. Every member must be bound, and each
    // referenced part must outlive this object.
    struct Parts {
        Credentials& credentials;
        CompatibilityLevel& level;
        ConnectedUsers& users;
        InstallDatabase& installDatabase;
        Backup& backup;
        ServiceInstaller& service;
        ColumnIndexes& indexes;
        ConstraintSwitching& constraints;
        TableReconciliation& tables;
        TemplateTables& templates;
        ProgrammableObjects& objects;
        ReinstallPreview& preview;
    };

    // Copying Parts copies only the references, never the parts themselves.
    explicit ReinstallParts(Parts parts) : p_(parts) {}
    // Copying is deleted, so the run's references always point at the single instance the
    // installer owns.
    ReinstallParts(const ReinstallParts&) = delete;
    ReinstallParts& operator=(const ReinstallParts&) = delete;

    bool existPripojeniUzivatele(const std::string& database) override;
    void ukoncitVsechnyUzivatele() override;
    void logSessionsBackAfterEnd() override;
    Outcome ObnovaDat() override;
    void enableReadCommittedSnapshot(const std::string& database) override;
    bool serviceInstallsDuringRun(const std::vector<std::string>& databases) override;
    std::string connectionStringOf(const std::string& database) override;
    void UpravaLevel() override;
    Outcome BackupDatabaze() override;
    void serviceAfterReinstallation() override;

    void forgetDroppedIndexes() override;
    Preview computeDataLoss() override;
    void TvorbaVsechObjektu() override;
    void VypniConstraints() override;
    void kontrolaTab() override;
    void VzoroveTabulky() override;
    void Nasazenivseho() override;
    bool objectsMissing() override;
    void createObjects() override;
    void ZapniConstraints() override;
    void switchCheckingOn() override;

private:
    Parts p_;
};

}  // namespace vz
