#include "support/sql_helpers.h"

#include "support/clock.h"
#include "support/log.h"
#include "support/ui_port.h"

namespace vz {

namespace {

// The first n characters (not bytes) of a UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t n) {
    std::size_t i = 0, count = 0;
    while (i < text.size() && count < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        i += c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        ++count;
    }
    return text.substr(0, std::min(i, text.size()));
}

class CursorGuard {
public:
    explicit CursorGuard(Ui& ui) : ui_(ui), before_(ui.setCursor(Ui::Cursor::SqlWait)) {}
    ~CursorGuard() { ui_.setCursor(before_); }

private:
    Ui& ui_;
    Ui::Cursor before_;
};

}  // namespace

std::string statementLines(const std::string& statement) {
    std::string out;
    std::size_t start = 0;
    while (start <= statement.size()) {
        std::size_t end = statement.find('\n', start);
        std::string line = statement.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (end == std::string::npos) {
            if (!line.empty()) out += line + "\r\n";
            break;
        }
        out += line + "\r\n";
        start = end + 1;
    }
    return out;
}

// A Unicode literal: without N the server converts the text to the database's code page first,
// and letters outside it become "?" before they reach an nvarchar column
// (learn.microsoft.com: nchar and nvarchar (Transact-SQL), the N prefix of Unicode constants).
std::string quoteLiteral(const std::string& text) {
    std::string out = "N'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string quoteIdentifier(const std::string& name) {
    std::string out = "[";
    for (char c : name) {
        out += c;
        if (c == ']') out += ']';
    }
    return out + "]";
}

StatementFailure SqlHelpers::failed(const std::string& statement) {
    StatementFailure failure = statementFailureOf(statement);
    if (outcomes_) outcomes_(false, failure);
    return failure;
}

void SqlHelpers::connectionLost(const std::string& statement) {
    // The run stops on it and says why; no box of its own here.
    log_.rawLine(failed(statement).text);
}

RetryNotice SqlHelpers::retryNotice(const std::string& statement) {
    return [this, &statement](int retry, std::chrono::milliseconds pause, const db::ProviderError& refusal) {
        log_.rawLine(lockConflictRetryLine(retry, pause, refusal, statement));
    };
}

std::unique_ptr<db::ResultSet> SqlHelpers::_SQLOpen(db::Connection& connection, const std::string& statement) {
    log_.libraryLine("Zacatek prikazu " + statement, LogPriority::trace);
    const auto start = clock_();
    log_.libraryLine("ConnectionTimeaut je " + std::to_string(connection.commandTimeout()), LogPriority::trace);
    std::unique_ptr<db::ResultSet> result;
    const std::string quoted = statementLines(statement);
    const RetryNotice notice = retryNotice(statement);
    try {
        result = std::make_unique<db::ResultSet>(
            withLockConflictRetries(connection, sleep_, notice, [&] { return connection.query(statement); }));
    } catch (const db::ConnectionLostError&) {
        connectionLost(statement);
        throw;
    } catch (const db::DataAccessError& e) {
        log_._ShowError("Chyba u SQL příkazu ", "Chyba u SQL příkazu " + quoted + " " + e.what());
        failed(statement);
        return nullptr;
    } catch (const std::exception& e) {
        std::string database;
        try {
            database = connection.currentDatabase();
        } catch (...) {
        }
        log_._ShowError("Chyba sql příkazu ", "Chyba sql příkazu \"" + quoted + "Database" + database + " " + e.what());
        failed(statement);
        return nullptr;
    } catch (...) {
        log_._ShowError("Chyba u SQL příkazu ", "Chyba u SQL příkazu " + quoted);
        failed(statement);
        throw db::DataAccessError("Chyba u příkazu sql");
    }
    const long long seconds = wholeSeconds(start, clock_());
    if (seconds > 30)
        log_.rawLine("Čas " + std::to_string(seconds) + " pro SQL příkaz " + firstCharacters(statement, 30));
    log_.libraryLine("Konec prikazu " + statement, LogPriority::trace);
    return result;
}

std::string SqlHelpers::_SQLText(db::Connection& connection, const std::string& statement) {
    CursorGuard cursor(ui_);
    auto result = _SQLOpen(connection, statement);
    if (!result) return {};
    std::string text;
    if (!result->eof() && !result->columns().empty()) text = result->field(0).asString();
    Nuluj(result);
    return text;
}

int SqlHelpers::_SQLInt(db::Connection& connection, const std::string& statement) {
    CursorGuard cursor(ui_);
    auto result = _SQLOpen(connection, statement);
    if (!result) return -1;
    int value = 0;
    if (!result->eof() && !result->columns().empty()) value = static_cast<int>(result->field(0).asInt());
    Nuluj(result);
    return value;
}

bool SqlHelpers::_SQLExec(db::Connection& connection, const std::string& statement) {
    log_.libraryLine("Zacatek prikazu " + statement, LogPriority::trace);
    log_.libraryLine("ConnectionTimeaut je " + std::to_string(connection.commandTimeout()), LogPriority::trace);
    const std::string quoted = statementLines(statement);
    const RetryNotice notice = retryNotice(statement);
    try {
        withLockConflictRetries(connection, sleep_, notice, [&] { connection.execute(statement); });
    } catch (const db::ConnectionLostError&) {
        connectionLost(statement);
        throw;
    } catch (const db::DataAccessError& e) {
        log_._ShowError("Chyba u SQL prikazu", "Chyba u SQL prikazu " + quoted + " / " + e.what());
        failed(statement);
        return false;
    } catch (const db::ProviderError& e) {
        log_._ShowError("Chyba u SQL prikazu  AA ", "Neznama chyba u SQL prikazu " + quoted + "/" + e.what());
        failed(statement);
        return false;
    } catch (...) {
        log_._ShowError("Chyba u SQL prikazu BB ", "Neznama chyba u SQL prikazu " + quoted + "/");
        failed(statement);
        throw db::DataAccessError("Chyba u prikazu sql");
    }
    log_.libraryLine("Konec prikazu " + statement, LogPriority::trace);
    return true;
}

void Nuluj(std::unique_ptr<db::ResultSet>& dataSet) { dataSet.reset(); }

}  // namespace vz
