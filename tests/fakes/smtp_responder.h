#pragma once
#include <optional>
#include <string>
#include <vector>

#include "fakes/temp_dir.h"

#include "fakes/loopback_script.h"

namespace vz::test {

// A loopback SMTP server for tests of the e-mail report (tests/smtp/smtp_responder.py), started
// on a free port of 127.0.0.1 for the life of this object. It journals every command line and
// keeps every message it accepts, taken apart into its headers, text and attachment.
class SmtpResponder {
public:
    struct Options {
        bool refuseAuth = false;   // AUTH answered 535
        bool starttls = false;     // STARTTLS offered (and then refused: it speaks no TLS)
        bool silent = false;       // connections accepted and never greeted
    };
    struct Message {
        std::vector<std::string> envelope;   // "MAIL FROM:<...>", "RCPT TO:<...>"
        std::string raw, from, to, subject, contentType, body, attachmentName;
        std::optional<std::string> attachment;
    };

    SmtpResponder() : SmtpResponder(Options{}) {}
    explicit SmtpResponder(Options options);
    SmtpResponder(const SmtpResponder&) = delete;
    SmtpResponder& operator=(const SmtpResponder&) = delete;

    int port() const { return script_.port(); }
    std::vector<std::string> journal() const;   // command lines as received
    bool received(const std::string& commandStart) const;
    std::vector<Message> messages() const;

private:
    TempDir dir_;
    LoopbackScript script_;
};

}  // namespace vz::test
