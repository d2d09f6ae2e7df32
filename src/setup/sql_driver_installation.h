#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "platform/held_file.h"
#include "reporting/http_download.h"
#include "setup/sql_driver_setup.h"

namespace vz {

struct RunState;
class Log;
struct Settings;
class Ui;
class Operator;
class Os;
class KwLib;

// Download and installation of the ODBC driver for SQL Server, the driver the connections use,
// from the maker's download server (the base address is `ODBCURL` of section SQL, else the older
// `OLEDBURL`), with the Windows update KB2999226 first on the Windows versions that need it. The
// packages are fetched in the download window into a folder of the program's work folder. A
// package runs only when its download is complete and it carries a trusted signature of the
// expected publisher (`VYDAVATELOVLADACE`); every failure travels up as an error that start-up
// shows.
class SqlDriverInstallation : public SqlDriverSetup {
public:
    // One whole transfer of an address into a file (the web transfer; tests put in their own).
    using Downloader = std::function<DownloadOutcome(const std::string& address, const std::filesystem::path& target)>;

    SqlDriverInstallation(const RunState& state, Log& log, const Settings& settings, Ui& ui, Operator& person, Os& os,
                          KwLib& kwlib);
    void setDownloader(Downloader download) { download_ = std::move(download); }

    bool isAllowedToInstalSQLDriver() override;
    void prepareOSForDriverInstallation() override;
    void instalSQLDriver() override;

    // Whether Windows lists the update (e.g. "KB2999226") as installed.
    bool ISHotFixID_Installed(const std::string& hotFixId);
    // The temporary folder of the downloads in the work folder, created when missing.
    std::string MakeTmpPath();

    // The address of the update this Windows needs and lacks; empty when it needs none.
    std::string updateAddress();
    // The address of the driver package for this processor; empty when there is none.
    std::string driverAddress();

private:
    // A downloaded package, held from before its check until it has been started and has ended:
    // what runs is what was checked.
    struct CheckedPackage {
        std::filesystem::path path;
        HeldFile held;
    };
    // Downloads `address` into the emptied `folder` as `fileName`, holds it and checks it.
    CheckedPackage fetchPackage(const std::string& folder, const std::string& address, const std::string& fileName);

    const RunState& state_;
    Log& log_;
    const Settings& settings_;
    Ui& ui_;
    Operator& person_;
    Os& os_;
    KwLib& kwlib_;
    Downloader download_;
};

// The base address of the downloads as configured, always https (an address without a scheme,
// or with http, is taken as https); empty when not configured.
std::string driverDownloadBase(const std::string& configured);

}  // namespace vz
