#include "admin/run_lock.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "run/operator.h"
#include "run/run_state.h"
#include "session/server_checks.h"
#include "support/log.h"
#include "support/scoped_flag.h"
#include "support/settings.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"
#include "support/text_utils.h"
#include "support/ui_port.h"

namespace vz {

namespace {

// The clean-up before the lock is looked at: a lock is stale only when the session that took it
// no longer exists. That session has the lock's SPID and logged in before it took the lock (a
// later session with the same number is another one). Without VIEW SERVER STATE the login sees
// only its own session and could not tell, so it leaves the lock alone.
const char kCleanUp[] =
    "IF OBJECT_ID('tempdb..##ZEMOREINSTALACE') IS NOT NULL AND HAS_PERMS_BY_NAME(NULL, NULL, 'VIEW SERVER STATE') = 1 "
    "IF NOT EXISTS (SELECT 1 FROM ##ZEMOREINSTALACE L JOIN sys.dm_exec_sessions S "
    "ON S.session_id = L.SPID AND S.login_time <= L.SPUSTENO) "
    "DROP TABLE ##ZEMOREINSTALACE";

const char kTake[] =
    "DECLARE @DBID int  SELECT @DBID=DBID FROM master..sysprocesses with(nolock) WHERE SPID=@@SPID  "
    "SELECT HOSTNAME,DBID=@DBID,DBNAME=DB_NAME(@DBID),SPID=@@SPID,SPUSTENO=GETDATE(),Reinstalace_DB=DB_NAME(dbID)  "
    ",procento=cast(0 as money)  INTO ##ZEMOREINSTALACE  FROM master..sysprocesses with(nolock) WHERE SPID=@@SPID ";

const char kExists[] = "SELECT OBJECT_ID('TEMPDB..##ZEMOREINSTALACE')";
const char kHeldHere[] = "SELECT TOP 1 CASE WHEN SPID=@@SPID THEN 1 ELSE 0 END FROM ##ZEMOREINSTALACE";

// The progress as text: the money value without the trailing zeros of its fraction.
std::string percentText(const std::string& money) {
    std::string text = trimmed(money);
    if (text.find('.') == std::string::npos) return text;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

std::string lockStartText(db::DateTime when) {
    using namespace std::chrono;
    const double whole = std::floor(when.days);
    long long seconds = std::llround((when.days - whole) * 86400.0);
    if (seconds >= 86400) seconds = 86399;
    // Day 0 of the server's date-time is 30 December 1899.
    const year_month_day date{sys_days{year{1899} / December / 30} + days{static_cast<long long>(whole)}};
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%02d %lld:%lld:%lld", static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(date.month()), static_cast<int>(date.year()) % 100, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return text;
}

Outcome RunLock::KontrolaInstalace() {
    Trace trace(log_, "TFrm_srvMain.KontrolaInstalace");
    db::Connection& master = *state_.ADC_master;
    sql_._SQLExec(master, kCleanUp);
    // The operator must read why the run cannot start, whatever the error mode says.
    const auto showMessages = log_.errorsShownWhile();

    if (_CheckSQLVersion(log_, master, settings_.sql2008Sp2Url))
        return Outcome::stopped(Outcome::Cause::RunRefused, "Server nepodporuje reinstalaci nebo nelze zjistit jeho verzi");

    // A failed look-up (-1) counts as a held lock: the run must not start blindly.
    if (sql_._SQLInt(master, kExists) != 0) {
        // This connection's own lock (taken by the listing or an earlier press) lets its holder on.
        if (sql_._SQLInt(master, kHeldHere) > 0) return Outcome::done();
        auto holder = sql_._SQLOpen(master, "select * from ##ZEMOREINSTALACE");
        std::string refusal = "Zámek reinstalace ##ZEMOREINSTALACE nelze ověřit";
        if (holder && !holder->eof()) {
            refusal =
             "Reinstalaci má spuštěn počítač " + trimmed(holder->field("HOSTNAME").asString()) + " reinstaluje se " +
                 trimmed(holder->field("REINSTALACE_DB").asString()) + "." + "\r\n" + " Reinstalace spustěna v " +
                 lockStartText(holder->field("SPUSTENO").asDateTime()) + "\r\n" + " a už je hotovo " +
                 percentText(holder->field("PROCENTO").asString()) + " %. " + "\r\n" +
                 " více informací v tabulce ##ZEMOREINSTALACE ";
            person_.tell(kApplicationTitle, refusal);
        }
        Nuluj(holder);
        return Outcome::stopped(Outcome::Cause::RunRefused, refusal);
    }

    exec_._updateSqlWorkI(master, kTake);
    return Outcome::done();
}

void RunLock::ZruseniMrize() {
    Trace trace(log_, "TFrm_srvMain.ZruseniMrize");
    if (!state_.ADC_master || !state_.ADC_master->connected()) return;
    db::Connection& master = *state_.ADC_master;
    if (sql_._SQLInt(master, kExists) != 0 &&
        sql_._SQLInt(master, kHeldHere) > 0)
        exec_._updateSqlWorkI(master, " DROP TABLE TEMPDB..##ZEMOREINSTALACE  ");
}

void RunLock::progressed(int position) {
    if (!state_.target.name.empty() && position != position_ && state_.ADC_master) {
        const std::string q = quoteLiteral(state_.target.name);
        exec_._updateSqlWorkI(*state_.ADC_master,
                                  "UPDATE ##ZEMOREINSTALACE SET PROCENTO = " + std::to_string(position) + "," +
                                      "                             Reinstalace_DB = " + q + "," +
                                      "                             DBID =DB_ID(" + q + ") where SPID = @@SPID");
    }
    position_ = position;
}

}  // namespace vz
