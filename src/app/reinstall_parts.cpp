/*
 * Carries out the run's administration and schema-work steps by passing each call unchanged to the
 * part held in p_ and returning that part's result. It keeps no state beyond the references, so
 * the order and the effects of the steps are entirely those of the parts and of whoever calls
 * these methods.
 */
#include "app/reinstall_parts.h"

#include "admin/backup.h"
#include "admin/compatibility_level.h"
#include "admin/connected_users.h"
#include "constraints/column_indexes.h"
#include "constraints/constraint_switching.h"
#include "engine/install_database.h"
#include "engine/programmable_objects.h"
#include "engine/reinstall_preview.h"
#include "engine/table_reconciliation.h"
#include "engine/template_tables.h"
#include "service/service_installer.h"
#include "session/credentials.h"

namespace vz {

bool ReinstallParts::existPripojeniUzivatele(const std::string& database) {
    return p_.users.existPripojeniUzivatele(database);
}

void ReinstallParts::ukoncitVsechnyUzivatele() { p_.users.ukoncitVsechnyUzivatele(); }

void ReinstallParts::logSessionsBackAfterEnd() { p_.users.logSessionsBackAfterEnd(); }

// This is the same preparation of the install database that the preview workflow checks with
// isDone before it previews.
Outcome ReinstallParts::ObnovaDat() { return p_.installDatabase.ObnovaDat(); }

void ReinstallParts::enableReadCommittedSnapshot(const std::string& database) {
    p_.level.enableReadCommittedSnapshot(database);
}

bool ReinstallParts::serviceInstallsDuringRun(const std::vector<std::string>& databases) {
    return p_.service.installsDuringRun(databases);
}

// The connection text of a database is built by the credentials' Sestavuj, the same call the
// preview and the ZEMO start page use.
std::string ReinstallParts::connectionStringOf(const std::string& database) {
    return p_.credentials.Sestavuj(database);
}

void ReinstallParts::UpravaLevel() { p_.level.UpravaLevel(); }

Outcome ReinstallParts::BackupDatabaze() { return p_.backup.BackupDatabaze(); }

void ReinstallParts::serviceAfterReinstallation() { p_.service.afterReinstallation(); }

void ReinstallParts::forgetDroppedIndexes() { p_.indexes.forgetDroppedIndexes(); }

Preview ReinstallParts::computeDataLoss() { return p_.preview.computeDataLoss(); }

void ReinstallParts::TvorbaVsechObjektu() { p_.objects.TvorbaVsechObjektu(); }

void ReinstallParts::VypniConstraints() { p_.constraints.VypniConstraints(); }

void ReinstallParts::kontrolaTab() { p_.tables.kontrolaTab(); }

// Template tables are always processed with false here; no caller of this step can choose
// otherwise.
void ReinstallParts::VzoroveTabulky() { p_.templates.VzoroveTabulky(false); }

void ReinstallParts::Nasazenivseho() { p_.objects.Nasazenivseho(); }

bool ReinstallParts::objectsMissing() { return p_.objects.objectsMissing(); }

void ReinstallParts::createObjects() { p_.objects.createObjects(); }

void ReinstallParts::ZapniConstraints() { p_.constraints.ZapniConstraints(); }

void ReinstallParts::switchCheckingOn() { p_.constraints.switchCheckingOn(); }

}  // namespace vz
