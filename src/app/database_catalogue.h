#pragma once
#include <string>

#include "run/dbzemo.h"

namespace vz {

struct RunState;
class Log;
struct Settings;
class Ui;
class PageStack;
class Selection;
class StartPage;
class ChoicePage;
class SqlHelpers;
class Progress;
class KwLib;
class Credentials;
class RunLock;
class ServerChecks;
class CompatibilityLevel;
class DatabaseList;
class ServiceInstaller;

// The application's databases on the logged-in server (`FSeznamDBZemo`, listed on the choice page)
// with their per-database options, and the side panel that shows the current one.
class DatabaseCatalogue {
public:
    DatabaseCatalogue(RunState& state, Log& log, const Settings& settings, Ui& ui, PageStack& pages,
                      StartPage& startPage, ChoicePage& choicePage, Selection& selection,
                      SqlHelpers& sql, Progress& progress, KwLib& kwlib,
                      DatabaseList& databases, Credentials& credentials, RunLock& runLock,
                      ServerChecks& checks, CompatibilityLevel& level, ServiceInstaller& service)
        : state_(state), log_(log), settings_(settings), ui_(ui), pages_(pages), startPage_(startPage),
          choicePage_(choicePage), selection_(selection), sql_(sql), progress_(progress), kwlib_(kwlib),
          databases_(databases),
          credentials_(credentials), runLock_(runLock), checks_(checks), level_(level), service_(service) {}
    DatabaseCatalogue(const DatabaseCatalogue&) = delete;
    DatabaseCatalogue& operator=(const DatabaseCatalogue&) = delete;

    // `B_Instal` ("Reinstalace"): logs in, takes the run lock, lists the databases and shows
    // `Tab_Vyber`. False when the login or the lock refused (the exit status is noted).
    bool listDatabases();

    // Click on either list of the choice page: the side panel shows the current database of
    // the `Selection`, whichever list was clicked.
    void showCurrentDatabase();
    // Side panel edits of the current record's service options, as the operator made them;
    // nothing while it is filled.
    void keepServiceChoice(bool install);
    void keepServiceFolder(const std::string& folder);

private:
    DBZemo listedRecord(const std::string& name);
    std::string defaultServiceFolder(const std::string& name) const;
    void showService(const DBZemo& rec);

    RunState& state_;
    Log& log_;
    const Settings& settings_;
    Ui& ui_;
    PageStack& pages_;
    StartPage& startPage_;
    ChoicePage& choicePage_;
    Selection& selection_;
    SqlHelpers& sql_;
    Progress& progress_;
    KwLib& kwlib_;
    DatabaseList& databases_;
    Credentials& credentials_;
    RunLock& runLock_;
    ServerChecks& checks_;
    CompatibilityLevel& level_;
    ServiceInstaller& service_;
};

// The service's location as the activity table reports it, "host\program path", split into
// the host and the program's folder (with its trailing backslash).
struct ServiceLocation {
    std::string host;
    std::string folder;
};
ServiceLocation splitServiceLocation(const std::string& reported);

}  // namespace vz
