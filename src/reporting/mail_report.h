#pragma once
#include <functional>
#include <string>

namespace vz {

struct Context;

// The e-mail report of a reinstallation run: a one-line summary (where, whether errors
// occurred, licence, database, server, kit version, address), the first error, and the run's
// log attached. Endpoints come from the configuration; a mail that fails only leaves a log line.
class MailReport {
public:
    // `kitVersion` answers the version text of the install kit.
    MailReport(Context& ctx, std::function<std::string()> kitVersion)
        : ctx_(ctx), kitVersion_(std::move(kitVersion)) {}
    MailReport(const MailReport&) = delete;
    MailReport& operator=(const MailReport&) = delete;

    // Sends the report of the run that has just ended.
    void OdesliMail();

private:
    std::string licence();
    std::string placeOfRun(const std::string& ip) const;

    Context& ctx_;
    std::function<std::string()> kitVersion_;
};

}  // namespace vz
