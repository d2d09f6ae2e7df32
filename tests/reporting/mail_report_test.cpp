#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "fakes/smtp_responder.h"
#include "fakes/test_app.h"
#include "reporting/smtp_mail.h"

namespace vz {
namespace {

using test::rows;
using Clock = std::chrono::steady_clock;

constexpr const char* kMailPassword = "Mail9Heslo";
constexpr const char* kSqlPassword = "SqlHeslo77";

// A loopback port where nothing listens: bound, read back and closed again.
int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::string withoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The end of a run of database "Firma" on "SRV\SQL", from 10.0.0.15, with the mail settings
// pointing at the loopback responder.
struct MailWorld {
    // `licence`: the licence table's text; none: the database has no licence table.
    explicit MailWorld(test::SmtpResponder::Options options = {}, const std::string& tls = "0",
                       const std::string& extraSql = "",
                       const std::optional<std::string>& licence = std::string("1234 Firma s.r.o."))
        : smtp(options) {
        configure(std::to_string(smtp.port()), tls, extraSql);
        auto& s = t.app->state;
        s.configuredDatabase = "Firma";
        s.FServer = "SRV\\SQL";
        s.FStringVerze = {"v:2024.2; 202405091430"};
        t.app->credentials.setPassword(kSqlPassword);
        t.os.ip = "10.0.0.15";
        if (licence)
            t.server.onQuery("select TOP 1 CISLIC+' '+NAZEV FROM C09501I", rows({""}, {{*licence}}));
        else
            t.server.failWith("FROM C09501I", 208, "Invalid object name 'C09501I'.");
    }
    void configure(const std::string& port, const std::string& tls, const std::string& extraSql = "",
                   const std::string& server = "127.0.0.1") {
        t.writeIni("[SQL]\n" + extraSql + "[MAIL]\nSERVER=" + server + "\nPORT=" + port +
                   "\nUSER=report@example.cz\nPASSWORD=" + kMailPassword +
                   "\nFROM=reinstalace@example.cz\nTO=vyvoj@example.cz\nTLS=" + tls + "\n");
    }
    std::string summary(const std::string& place, bool error) {
        return "Automat: " + place + (error ? "Chyba v reinstalaci. " : "") +
               "Proběhla reinstalace číslo licence 1234 Firma s.r.o. databáze Firma na serveru SRV\\SQL verzí " +
               t.app->startup.getRverze() + " z IP 10.0.0.15";
    }
    // Sends the report; answers how long it took.
    Clock::duration send() {
        const auto start = Clock::now();
        t.app->mail.OdesliMail(t.app->startup.getRverze());
        return Clock::now() - start;
    }

    test::TestApp t;
    test::SmtpResponder smtp;
};

TEST(MailReport, TheSummaryTheBodyAndTheLogAttachedReachTheRecipient) {
    struct Case {
        bool office, error;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        MailWorld w({}, "0", c.office ? "OFFICENET=10.0.\n" : "OFFICENET=192.168.\n");
        if (c.error) {
            w.t.app->state.FBylaChyba = true;
            w.t.app->state.FBylaChybaText = "Chyba Spojení Password=" + std::string(kSqlPassword) + " selhalo";
        }
        w.send();
        const std::string summary = w.summary(c.office ? "Místní reinstalace " : "Reinstalace u zákazníka ", c.error);

        const auto messages = w.smtp.messages();
        ASSERT_EQ(messages.size(), 1u);
        const auto& m = messages[0];
        ASSERT_EQ(m.envelope.size(), 2u);
        EXPECT_EQ(m.envelope[0].rfind("MAIL FROM:<reinstalace@example.cz>", 0), 0u) << m.envelope[0];
        EXPECT_EQ(m.envelope[1], "RCPT TO:<vyvoj@example.cz>");
        EXPECT_TRUE(w.smtp.received("LOGIN-USER report@example.cz"));
        EXPECT_EQ(m.from, "reinstalace@example.cz");
        EXPECT_EQ(m.to, "vyvoj@example.cz");
        EXPECT_EQ(m.subject, summary);
        EXPECT_EQ(m.contentType, "multipart/mixed");
        EXPECT_EQ(withoutCarriageReturns(m.body),
                  c.error ? summary + "\n\nChyba Spojení Password=***** selhalo" : summary);

        // The log as it stood when the mail left: up to the address line, without the summary.
        ASSERT_TRUE(m.attachment);
        EXPECT_EQ(m.attachmentName, "vurazavurA.log");
        const std::string log = w.t.logText();
        EXPECT_EQ(log.substr(0, m.attachment->size()), *m.attachment);
        EXPECT_NE(m.attachment->find("IP 10.0.0.15"), std::string::npos);
        EXPECT_EQ(m.attachment->find("Automat: "), std::string::npos);
        EXPECT_EQ(w.t.logLines().back(), summary);

        for (const std::string secret : {kMailPassword, kSqlPassword}) {
            EXPECT_EQ(m.raw.find(secret), std::string::npos) << secret;
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        }
    }
}

TEST(MailReport, WithoutAServerNoMailIsAttempted) {
    MailWorld w;
    w.configure("25", "1", "", "");
    w.send();
    EXPECT_TRUE(w.smtp.journal().empty());
    EXPECT_TRUE(w.t.logHas("E-mail o reinstalaci se neodesílá: v sekci MAIL konfigurace chybí SERVER"));
    EXPECT_EQ(w.t.logLines().back(), w.summary("Reinstalace u zákazníka ", false));
}

TEST(MailReport, AMailThatCannotGoIsLoggedAndTheRunEndsAtOnce) {
    struct Case {
        std::string name;
        test::SmtpResponder::Options options;
        std::string tls;
        bool closed;   // nothing listens on the port
    };
    const std::vector<Case> cases{
        {"unreachable", {}, "0", true},
        {"login refused", {.refuseAuth = true}, "0", false},
        {"no STARTTLS offered", {}, "1", false},
        {"STARTTLS refused", {.starttls = true}, "1", false},
    };
    for (const auto& c : cases) {
        MailWorld w(c.options, c.tls);
        if (c.closed) w.configure(std::to_string(closedPort()), c.tls);
        const auto took = w.send();
        EXPECT_LT(took, std::chrono::seconds(10)) << c.name;
        EXPECT_TRUE(w.smtp.messages().empty()) << c.name;
        EXPECT_FALSE(w.smtp.received("MAIL FROM")) << c.name;
        if (c.tls == "1") {
            // Neither the login nor the message is ever sent in the clear.
            EXPECT_TRUE(w.smtp.received("EHLO")) << c.name;
            EXPECT_FALSE(w.smtp.received("AUTH")) << c.name;
        }
        const auto lines = w.t.logLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2].rfind("E-mail o reinstalaci se nepodařilo odeslat: ", 0), 0u)
            << c.name << ": " << lines[lines.size() - 2];
        EXPECT_EQ(lines.back(), w.summary("Reinstalace u zákazníka ", false)) << c.name;
        EXPECT_FALSE(w.t.logHas(kMailPassword)) << c.name;
    }
}

TEST(MailReport, ALogThatCannotBeReadIsMailedWithoutTheAttachment) {
    MailWorld w;
    std::filesystem::remove(w.t.dir / "vurazavurA.log");
    std::filesystem::create_directory(w.t.dir / "vurazavurA.log");
    w.send();
    const auto messages = w.smtp.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].attachment);
    EXPECT_EQ(withoutCarriageReturns(messages[0].body), w.summary("Reinstalace u zákazníka ", false));
}

TEST(SmtpMail, AServerThatNeverAnswersIsLeftAfterTheTimeOut) {
    test::SmtpResponder silent({.silent = true});
    MailEndpoint endpoint;
    endpoint.server = "127.0.0.1";
    endpoint.port = silent.port();
    endpoint.tls = MailTls::None;
    endpoint.from = "a@example.cz";
    endpoint.to = "b@example.cz";
    endpoint.timeout = std::chrono::milliseconds(1500);
    const auto start = Clock::now();
    const MailResult result = sendMail(endpoint, {"Předmět", "Text", std::nullopt});
    EXPECT_FALSE(result.sent);
    EXPECT_FALSE(result.error.empty());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST(SmtpMail, SettingsThatWouldBendTheUrlOrTheHeadersAreRefused) {
    test::SmtpResponder smtp;
    MailEndpoint good;
    good.server = "127.0.0.1";
    good.port = smtp.port();
    good.tls = MailTls::None;
    good.from = "a@example.cz";
    good.to = "b@example.cz";
    for (auto bend : std::vector<std::function<void(MailEndpoint&)>>{
             [](MailEndpoint& e) { e.server = "evil.example/x"; },
             [](MailEndpoint& e) { e.server = "user@evil.example"; },
             [](MailEndpoint& e) { e.to = "b@example.cz\r\nBcc: c@example.cz"; },
             [](MailEndpoint& e) { e.from = "Jan <a@example.cz>"; },
             [](MailEndpoint& e) { e.to = ""; }}) {
        MailEndpoint endpoint = good;
        bend(endpoint);
        const MailResult result = sendMail(endpoint, {"S", "T", std::nullopt});
        EXPECT_FALSE(result.sent);
        EXPECT_FALSE(result.error.empty());
    }
    EXPECT_TRUE(smtp.journal().empty());
    EXPECT_TRUE(sendMail(good, {"S", "T", std::nullopt}).sent);
}

TEST(SmtpMail, HeaderTextIsEncodedOnlyWhenItIsNotPlainAscii) {
    EXPECT_EQ(encodedHeaderText("Plain text"), "Plain text");
    EXPECT_EQ(encodedHeaderText("Žluťoučký"), "=?UTF-8?B?xb1sdcWlb3XEjWvDvQ==?=");
    // Long text: several words, none longer than 75 characters, no character split, each on a
    // folded line of its own.
    const std::string longText(40, 'x');
    struct Case {
        std::string text;
        int words;
    };
    for (const Case& c : {Case{longText + "ěěěěěěěěěě", 2}, Case{std::string(1500, 'x'), 34}}) {
        const std::string encoded = encodedHeaderText(c.text);
        std::size_t start = 0;
        int words = 0;
        while (start < encoded.size()) {
            const auto end = encoded.find("\r\n ", start);
            const std::string word = encoded.substr(start, end == std::string::npos ? std::string::npos : end - start);
            EXPECT_LE(word.size(), 75u);
            EXPECT_EQ(word.rfind("=?UTF-8?B?", 0), 0u);
            ++words;
            start = end == std::string::npos ? encoded.size() : end + 3;
        }
        EXPECT_EQ(words, c.words);
    }
}

TEST(MailReport, ALongLicenceTextIsFoldedIntoShortHeaderLines) {
    const std::string licence = "1234 " + std::string(1500, 'F');
    MailWorld w({}, "0", "", licence);
    w.send();
    const auto messages = w.smtp.messages();
    ASSERT_EQ(messages.size(), 1u);
    std::string expected = w.summary("Reinstalace u zákazníka ", false);
    expected.replace(expected.find("1234 Firma s.r.o."), std::string("1234 Firma s.r.o.").size(), licence);
    EXPECT_EQ(messages[0].subject, expected);
    std::size_t start = 0;
    while (start < messages[0].raw.size()) {
        const auto end = messages[0].raw.find("\r\n", start);
        const std::size_t length = (end == std::string::npos ? messages[0].raw.size() : end) - start;
        EXPECT_LE(length, 998u) << messages[0].raw.substr(start, 80);
        start = end == std::string::npos ? messages[0].raw.size() : end + 2;
    }
}

TEST(MailReport, AMissingLicenceTableLeavesTheLicenceEmptyWithoutABox) {
    MailWorld w({}, "0", "", std::nullopt);
    w.send();
    EXPECT_TRUE(w.t.ui->messages.empty()) << w.t.ui->messages[0].text;
    const auto messages = w.smtp.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].subject.find("číslo licence  databáze Firma"), std::string::npos) << messages[0].subject;
    EXPECT_TRUE(w.t.logHas("Invalid object name 'C09501I'."));
}

TEST(MailReport, OnlyARunThatEndsSendsTheMailNamingItsLastDatabase) {
    for (const bool backupFails : {false, true}) {
        MailWorld w;
        auto& t = w.t;
        t.server.onQuery("select @@SPID", rows({"spid"}, {{55}}));
        t.app->state.FSeznamDBZemo = {DBZemo{"DB1", true}, DBZemo{"DB2", true}};
        t.server.onQuery("EXEC IP99_BackupR", rows({"NAVRAT", "TextovaChyba"}, {{backupFails ? 1 : 0, "Disk je plný"}}));
        t.app->plan.databases = {"DB1", "DB2"};
        t.app->workflow.reinstallDatabases();
        const auto messages = w.smtp.messages();
        if (backupFails) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].subject.find("databáze DB2 na serveru"), std::string::npos) << messages[0].subject;
        }
    }
}

}  // namespace
}  // namespace vz
