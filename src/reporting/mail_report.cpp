#include "reporting/mail_report.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "run/run_state.h"
#include "reporting/smtp_mail.h"
#include "support/file_utils.h"
#include "support/kw_lib.h"
#include "support/log.h"
#include "support/log_encoding.h"
#include "support/scoped_flag.h"
#include "support/settings.h"
#include "support/sql_helpers.h"

namespace vz {

namespace {

std::optional<MailAttachment> readAttachment(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) return std::nullopt;
        MailAttachment attachment;
        attachment.fileName = utf8Of(file.filename());
        // The log as it was written: a mail reader shows its letters in the log's encoding.
        attachment.contentType = std::string("text/plain; charset=") + logCharset();
        attachment.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
        return attachment;
    } catch (const std::exception&) {
        // The stream library reports some read errors by throwing.
        return std::nullopt;
    }
}

MailEndpoint configuredEndpoint(const Settings& settings) {
    MailEndpoint endpoint;
    endpoint.server = settings.mailServer;
    endpoint.tls = settings.mailTls;
    endpoint.port = settings.mailPort;
    endpoint.user = settings.mailUser;
    endpoint.password = settings.mailPassword;
    endpoint.from = settings.mailFrom;
    endpoint.to = settings.mailTo;
    endpoint.silenceSeconds = settings.transferSilence;
    return endpoint;
}

}  // namespace

std::string MailReport::placeOfRun(const std::string& ip) const {
    const std::string office = settings_.officeNetwork;
    const bool inOffice = !office.empty() && ip.find(office) != std::string::npos;
    return inOffice ? "Místní reinstalace " : "Reinstalace u zákazníka ";
}

std::string MailReport::licence() {
    // After a run without any database the customer connection may be closed: no licence then.
    db::Connection* data = state_.target.ADC_data.get();
    if (!data || !data->connected()) return {};
    // A database without the licence table leaves the text empty: a log line, never a box.
    const auto logOnly = log_.errorsToLogOnlyWhile();
    return sql_._SQLText(*data, "select TOP 1 CISLIC+' '+NAZEV FROM C09501I");
}

void MailReport::OdesliMail(const std::string& kitVersion) {
    Trace trace(log_, "TFrm_srvMain.OdesliMail");
    const RunState& s = state_;
    MailEndpoint endpoint = configuredEndpoint(settings_);
    log_.addSecret(endpoint.password);

    const std::string ip = kwlib_._LocalIP();
    log_.line("IP " + ip);

    std::string summary = "Automat: " + placeOfRun(ip);
    if (s.FBylaChyba) summary += "Chyba v reinstalaci. ";
    summary += "Proběhla reinstalace ";
    summary += "číslo licence " + licence() + " ";
    summary += "databáze " + s.configuredDatabase + " na serveru " + s.FServer + " verzí " + kitVersion + " " + "z IP " + ip;

    if (endpoint.server.empty()) {
        log_.line("E-mail o reinstalaci se neodesílá: v sekci MAIL konfigurace chybí SERVER");
    } else {
        MailMessage message;
        // The first error's text may quote a statement: no secret leaves in the mail either.
        message.subject = log_.masked(summary);
        message.body = message.subject;
        if (s.FBylaChyba) message.body += "\r\n\r\n" + log_.masked(s.FBylaChybaText);
        const std::filesystem::path logFile = log_.currentLogPath();
        message.attachment = readAttachment(logFile);
        if (!message.attachment)
            log_.line("E-mail o reinstalaci jde bez přílohy: log " + utf8Of(logFile) + " nelze přečíst");
        const MailResult result = sendMail(endpoint, message);
        if (!result.sent) log_.line("E-mail o reinstalaci se nepodařilo odeslat: " + result.error);
    }
    log_.line(summary);
}

}  // namespace vz
