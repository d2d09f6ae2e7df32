#include "support/statement_runner.h"

#include <optional>

#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/text_utils.h"
#include "support/ui_call_queue.h"

namespace vz {

std::string statementFirstLine(const std::string& statement) {
    constexpr std::size_t kLongest = 200;
    std::size_t from = 0;
    while (from < statement.size()) {
        std::size_t end = statement.find_first_of("\r\n", from);
        if (end == std::string::npos) end = statement.size();
        const std::string line = trimmed(statement.substr(from, end - from));
        if (!line.empty()) return line.size() > kLongest ? line.substr(0, kLongest) + "..." : line;
        from = end + 1;
    }
    return {};
}

StatementFailure statementFailureOf(const std::string& statement) {
    StatementFailure failure;
    failure.firstLine = statementFirstLine(statement);
    try {
        throw;
    } catch (const db::DataAccessError& e) {
        failure.text = "Chyba u SQL prikazu " + statementLines(statement) + " / " + e.what();
        failure.message = e.what();
    } catch (const db::ProviderError& e) {
        failure.text = "Neznama chyba u SQL prikazu " + statementLines(statement) + "/" + e.what();
        failure.errorNumber = e.nativeError();
        failure.message = e.errors().empty() ? std::string(e.what()) : e.errors().front().description;
    } catch (...) {
        failure.text = "Neznama chyba u SQL prikazu " + statementLines(statement) + "/";
    }
    return failure;
}

std::string statementFailureText(const std::string& statement) {
    try {
        throw;
    } catch (...) {
        return statementFailureOf(statement).text;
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

    std::optional<StatementFailure> failure;
    const auto notice = [&](int retry, std::chrono::milliseconds pause, const db::ProviderError& refusal) {
        calls_.post([this, line = lockConflictRetryLine(retry, pause, refusal, shownText)] { log_.line(line); });
    };
    try {
        withLockConflictRetries(Database, sleep_, notice, [&] { Database.execute(Sqltext); });
    } catch (const db::ConnectionLostError&) {
        const StatementFailure lost = statementFailureOf(shownText);
        // The run stops on it and says why; no box of its own here.
        onUi([&] {
            if (outcomes_) outcomes_(false, lost);
            log_.line(lost.text);
        });
        throw;
    } catch (...) {
        failure = statementFailureOf(shownText);
    }
    if (failure) {
        onUi([&] {
            if (outcomes_) outcomes_(false, *failure);
            if (report_) report_("Chyba u SQL prikazu", failure->text, true);
            else log_._ShowError("Chyba u SQL prikazu", failure->text);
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
