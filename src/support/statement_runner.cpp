#include "support/statement_runner.h"

#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/ui_call_queue.h"

namespace vz {

std::string statementFailureText(const std::string& statement) {
    try {
        throw;
    } catch (const db::DataAccessError& e) {
        return "Chyba u SQL prikazu " + statementLines(statement) + " / " + e.what();
    } catch (const db::ProviderError& e) {
        return "Neznama chyba u SQL prikazu " + statementLines(statement) + "/" + e.what();
    } catch (...) {
        return "Neznama chyba u SQL prikazu " + statementLines(statement) + "/";
    }
}

void StatementRunner::onUi(const std::function<void()>& call) { calls_.invoke(call); }

bool StatementRunner::_updateSqlWorkI(db::Connection& Database, const std::string& Sqltext) {
    return _updateSqlWorkI(Database, Sqltext, Sqltext);
}

bool StatementRunner::_updateSqlWorkI(db::Connection& Database, const std::string& Sqltext,
                                      const std::string& shownText) {
    // The lines of a statement that went well are queued, not waited for: on a pool of short
    // batches the workers' waits for the serving thread, not the server, would set the pace.
    // A failure's report is waited for, so that the run knows of it before the task ends.
    const int timeout = Database.commandTimeout();
    calls_.post([this, shownText, timeout] {
        log_.line("Z TFrm_srvMain._updateSqlWorkI", LogPriority::trace);
        log_.line("Zacatek prikazu je " + shownText, LogPriority::trace);
        log_.line("ConnectionTimeaut je " + std::to_string(timeout), LogPriority::trace);
    });
    const auto start = clock_();

    std::string failure;
    try {
        Database.execute(Sqltext);
    } catch (...) {
        failure = statementFailureText(shownText);
    }
    if (!failure.empty()) {
        onUi([&] {
            if (outcomes_) outcomes_(false, failure);
            if (report_) report_("Chyba u SQL prikazu", failure, true);
            else log_._ShowError("Chyba u SQL prikazu", failure);
        });
        return false;
    }
    const long long seconds = wholeSeconds(start, clock_());
    calls_.post([this, shownText, seconds] {
        if (outcomes_) outcomes_(true, {});
        if (seconds > 30) log_.line("Čas " + std::to_string(seconds) + " pro SQL příkaz " + shownText);
        log_.line("Konec prikazu je " + shownText, LogPriority::trace);
        log_.line("K TFrm_srvMain._updateSqlWorkI", LogPriority::trace);
    });
    return true;
}

}  // namespace vz
