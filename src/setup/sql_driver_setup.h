#pragma once

namespace vz {

// Download and installation of the SQL Server driver and the Windows update it needs. The
// driver check at start-up offers it when the driver is missing; the Installer plugs in the
// implementation.
class SqlDriverSetup {
public:
    virtual ~SqlDriverSetup() = default;

    // Whether the driver may be offered on this system at all.
    virtual bool isAllowedToInstalSQLDriver() = 0;
    // Installs the Windows update the driver needs, where this system lacks it.
    virtual void prepareOSForDriverInstallation() = 0;
    // Downloads and installs the driver.
    virtual void instalSQLDriver() = 0;
};

}  // namespace vz
