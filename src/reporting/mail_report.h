#pragma once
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
    MailReport(RunState& state, Log& log, const Settings& settings, SqlHelpers& sql, KwLib& kwlib)
        : state_(state), log_(log), settings_(settings), sql_(sql), kwlib_(kwlib) {}
    MailReport(const MailReport&) = delete;
    MailReport& operator=(const MailReport&) = delete;

    // Sends the report of the run that has just ended with the install kit of `kitVersion`.
    void OdesliMail(const std::string& kitVersion);

private:
    std::string licence();
    std::string placeOfRun(const std::string& ip) const;

    RunState& state_;
    Log& log_;
    const Settings& settings_;
    SqlHelpers& sql_;
    KwLib& kwlib_;
};

}  // namespace vz
