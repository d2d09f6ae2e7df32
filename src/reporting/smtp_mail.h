#pragma once
#include <chrono>
#include <optional>
#include <string>

#include "support/settings.h"

namespace vz {

// Where a mail goes: one SMTP server, an optional login, one sender and one recipient.
struct MailEndpoint {
    std::string server;                  // host name or address, nothing else
    int port = 25;
    MailTls tls = MailTls::StartTls;
    std::string user;                    // empty: no login
    std::string password;
    std::string from;
    std::string to;
    // Connecting, and each answer of the server in the dialogue, never take longer than this;
    // the upload of the message is not capped as a whole, but a transfer that moves no byte for
    // `silenceSeconds` (`PRENOSTICHO`) ends.
    std::chrono::milliseconds timeout{30000};
    int silenceSeconds = 60;
};

struct MailAttachment {
    std::string fileName;
    std::string bytes;
    std::string contentType = "application/octet-stream";
};

// A multipart ("mixed") message: the body as plain text, then the attachment when there is one.
struct MailMessage {
    std::string subject;
    std::string body;
    std::optional<MailAttachment> attachment;
};

struct MailResult {
    bool sent = false;
    std::string error;   // why not: the transport's reason, or the setting that is wrong
};

// Composes the message and sends it through the SMTP dialogue (login when a user is given).
// With STARTTLS required, a server that does not offer it gets neither the login nor the
// message; certificates are verified.
MailResult sendMail(const MailEndpoint& endpoint, const MailMessage& message);

// A header value as RFC 2047 encoded words, folded one to a line, when it holds anything but
// printable ASCII or is too long for one line; plain otherwise.
std::string encodedHeaderText(const std::string& text);

}  // namespace vz
