#pragma once
#include <string>

#include "db/value.h"
#include "run/outcome.h"
#include "run/run_observer.h"

namespace vz {

struct RunState;
class Log;
struct Settings;
class Operator;
class SqlHelpers;
class StatementRunner;

// The run lock: a global temporary table `##ZEMOREINSTALACE` created through `ADC_master`, so
// that two installers never upgrade databases of one server at the same time. It lives as long
// as that connection, or until the start page is entered again. Its row shows the database that
// runs and the run's position on the bar to the installers that find the server locked.
class RunLock : public RunObserver {
public:
    RunLock(RunState& state, Log& log, const Settings& settings, Operator& person, SqlHelpers& sql,
            StatementRunner& exec)
        : state_(state), log_(log), settings_(settings), person_(person), sql_(sql), exec_(exec) {}
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Checks the server version and takes the lock; done when the run may go on, else the run
    // is refused with the words the operator was told. A lock this connection already holds
    // lets the run on.
    Outcome KontrolaInstalace();
    // Releases the lock when this connection holds it.
    void ZruseniMrize();

    // Writes a new position into the row while a database runs (a repeated one is not written again).
    void progressed(int position) override;

private:
    RunState& state_;
    Log& log_;
    const Settings& settings_;
    Operator& person_;
    SqlHelpers& sql_;
    StatementRunner& exec_;
    int position_ = 0;
};

// A date and time as the holder's message shows it: "d.m.y h:m:s", two-digit year, no
// leading zeros elsewhere.
std::string lockStartText(db::DateTime when);

}  // namespace vz
