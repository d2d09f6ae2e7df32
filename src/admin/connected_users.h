#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/result_set.h"
#include "run/run_plan.h"

namespace vz {

struct RunState;
class Log;
class Ui;
class UsersPage;
class Os;
class SqlHelpers;

// The sessions connected to the databases of a run (its plan): the check before a run, the users
// page `Tab_Uzivatele` with its grid `DBG_WHO2`, network messages and the end of sessions. All
// statements run on `ADC_master`.
class ConnectedUsers {
public:
    ConnectedUsers(RunState& state, Log& log, Ui& ui, UsersPage& page, Os& os, SqlHelpers& sql, const RunPlan& plan)
        : state_(state), log_(log), ui_(ui), page_(page), os_(os), sql_(sql), plan_(plan) {}
    ConnectedUsers(const ConnectedUsers&) = delete;
    ConnectedUsers& operator=(const ConnectedUsers&) = delete;

    // Whether a session other than our own master session works in the database. A list that
    // cannot be read counts as users connected: nobody's work is rolled back unasked.
    bool existPripojeniUzivatele(const std::string& databaseName);
    // A network message to a computer; where none can be delivered it goes to the log.
    void send(const std::string& Komu, const std::string& Co);
    // Ends the sessions of the rows selected in the grid and tells their computers.
    void UkoncitUzivatele();

    void prepareUsersPage();
    void ADP_SP_who2AfterOpen();
    // Filter text of the session list: the databases of `dx_seznam`.
    std::string VratF() const;

    void refreshSessions();
    void endSelectedSessions();
    void sendMessageToUsers();
    void quitFromUsersPage();

    // The unattended modes: every session of the chosen databases is ended without asking.
    void ukoncitVsechnyUzivatele();
    // After sessions were ended: every session found in the run's databases again (reconnected,
    // or new) goes to the log, before anything rolls its work back. Looks once per ending.
    void logSessionsBackAfterEnd();

private:
    using GridRow = std::vector<std::string>;   // cells in the grid's column order

    void openSessionList();
    void showGrid();
    void endSessions(const std::vector<GridRow>& rows);

    RunState& state_;
    Log& log_;
    Ui& ui_;
    UsersPage& page_;
    Os& os_;
    SqlHelpers& sql_;
    const RunPlan& plan_;
    std::unique_ptr<db::ResultSet> ADP_SP_who2;
    std::vector<std::string> filterNames_;
    std::vector<GridRow> shown_;
    bool sessionsEnded_ = false;
};

// The session number of an `sp_who2` row ("53   "), when the text is a whole number.
std::optional<int> sessionNumber(const std::string& spid);

}  // namespace vz
