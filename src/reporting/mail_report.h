#pragma once
#include <functional>
#include <string>

namespace vz {

struct RunState;
class Log;
struct Settings;
class SqlHelpers;
class KwLib;

// The e-mail report of a reinstallation run: a one-line summary (where, whether errors
// occurred, licence, database, server, kit version, address), the first error, and the run's
// log attached. Endpoints come from the configuration; a mail that fails only leaves a log line.
class MailReport {
public:
    // `kitVersion` answers the version text of the install kit.
    MailReport(RunState& state, Log& log, const Settings& settings, SqlHelpers& sql, KwLib& kwlib,
               std::function<std::string()> kitVersion)
        : state_(state), log_(log), settings_(settings), sql_(sql), kwlib_(kwlib), kitVersion_(std::move(kitVersion)) {}
    MailReport(const MailReport&) = delete;
    MailReport& operator=(const MailReport&) = delete;

    // Sends the report of the run that has just ended.
    void OdesliMail();

private:
    std::string licence();
    std::string placeOfRun(const std::string& ip) const;

    RunState& state_;
    Log& log_;
    const Settings& settings_;
    SqlHelpers& sql_;
    KwLib& kwlib_;
    std::function<std::string()> kitVersion_;
};

}  // namespace vz
