/*
 * Turns the keys of the configuration file into typed settings, each accessor reading its key
 * through `_ReadIni` at every call and applying its own default. Numbers are parsed with
 * std::from_chars and must fill the whole text, or the fallback is used. Switches compare the raw
 * or trimmed text with "1", "0" or "STOP", so any other text keeps the default side. `setServer`
 * is the only writer and goes through `_WriteIni`.
 */
#include "support/config.h"

#include <charconv>

#include "support/ini.h"
#include "support/text_utils.h"

namespace vz::config {

namespace {

// A whole number of the [SQL] section; `fallback` when it is missing, no number or below `minimum`.
int wholeNumberOf(const char* section, const char* key, int minimum, int fallback) {
    // Trimmed first, since from_chars skips no blanks: " 30 " then reads as 30.
    const std::string text = trimmed(_ReadIni(section, key));
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects trailing text ("30s" stops at 's'), out-of-range input (ec set) and values below the
    // minimum ("0" with minimum 1), each giving `fallback`.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < minimum) return fallback;
    return value;
}

int wholeNumber(const char* key, int minimum, int fallback) { return wholeNumberOf("SQL", key, minimum, fallback); }

}  // namespace

std::string priorita() { return _ReadIni("DEBUG", "Priorita"); }
// [DEBUG] key, so it calls wholeNumberOf directly; "0" or "x" gives 10.
int logMaxMegabytes() { return wholeNumberOf("DEBUG", "LOGMAXMB", 1, 10); }
// Trimmed, so "1 " counts here, while the keys compared untrimmed below read " 1" as false.
bool windowsAuthentication() { return trimmed(_ReadIni("SQL", "OVERENIWINDOWS")) == "1"; }

std::string server() { return _ReadIni("SQL", "SERVER"); }
void setServer(const std::string& value) { _WriteIni("SQL", "SERVER", value); }
std::string sqlUser() { return _ReadIni("SQL", "USER"); }
std::string reiDatabaze() { return _ReadIni("SQL", "Rei_DATABAZE"); }
bool bezVlakna() { return _ReadIni("SQL", "BEZVLAKNA") == "1"; }
// A missing key reads as empty text, which is not "0", so backup stays on.
bool backup() { return _ReadIni("SQL", "backup") != "0"; }
bool neSluzba() { return _ReadIni("SQL", "nesluzba") == "1"; }

int commandTimeout() {
    const std::string text = _ReadIni("SQL", "CommandTimeout");
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Not trimmed and bounded only by zero: " 30" or "0" give 7000, while "-5" is returned as -5.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0) return 7000;
    return value;
}

// Minimum 0 lets "0" through; "-1" gives 600.
int autoZprava() { return wholeNumber("AUTOZPRAVA", 0, 600); }

std::string databazeInstal() { return _ReadIni("SQL", "DATABAZEINSTAL"); }
bool bezRestore() { return _ReadIni("SQL", "BEZRESTORE") == "1"; }
// upperAscii makes "stop" or " Stop " count.
bool stopOnDataLoss() { return upperAscii(trimmed(_ReadIni("SQL", "ZTRATADAT"))) == "STOP"; }
std::string odbcDriver() { return _ReadIni("SQL", "ODBCDRIVER"); }
// Only an exact "0" switches encryption off; anything else keeps it.
bool encryptionOff() { return _ReadIni("SQL", "ENCRYPT") == "0"; }
std::string serverBackupFolder() { return trimmed(_ReadIni("SQL", "SLOZKAPROSERVER")); }
bool trustServerCertificate() { return _ReadIni("SQL", "TRUSTSERVERCERTIFICATE") == "1"; }
std::string workFolder() { return _ReadIni("SQL", "WORKFOLDER"); }
std::string adminCode() { return _ReadIni("SQL", "KODSPRAVCE"); }

std::string sql2008Sp2Url() {
    const std::string url = _ReadIni("SQL", "SQL2008SP2URL");
    // Only empty text falls back; a value of blanks is returned as it stands.
    return url.empty() ? "https://www.microsoft.com/en-us/download/details.aspx?id=12548" : url;
}

std::string sql2014Sp3Url() {
    const std::string url = _ReadIni("SQL", "SQL2014SP3URL");
    return url.empty() ? "https://www.microsoft.com/en-us/download/details.aspx?id=57474" : url;
}

std::string officeNetwork() { return _ReadIni("SQL", "OFFICENET"); }
std::string officeServer() { return _ReadIni("SQL", "OFFICESERVER"); }
std::string demoUrl() { return _ReadIni("SQL", "DEMOURL"); }
std::string odbcUrl() {
    const std::string url = _ReadIni("SQL", "ODBCURL");
    // Trimmed only for the test, so the untrimmed ODBCURL is returned; an empty or blank one gives
    // OLEDBURL.
    return trimmed(url).empty() ? _ReadIni("SQL", "OLEDBURL") : url;
}

// "0" gives 60, as the minimum is 1.
int transferSilence() { return wholeNumber("PRENOSTICHO", 1, 60); }

std::string driverPublisher() {
    const std::string name = trimmed(_ReadIni("SQL", "VYDAVATELOVLADACE"));
    return name.empty() ? "Microsoft Corporation" : name;
}

std::string servicePublisher() { return trimmed(_ReadIni("SQL", "VYDAVATELSLUZBY")); }
std::string zmenyUrl() { return _ReadIni("SQL", "ZMENYURL"); }

std::string autostartUser() { return _ReadIni("AUTOSTART", "USER"); }
std::string autostartPassword() { return _ReadIni("AUTOSTART", "PASSWORD"); }

std::string mailServer() { return _ReadIni("MAIL", "SERVER"); }

MailTls mailTls() {
    const std::string text = _ReadIni("MAIL", "TLS");
    if (text == "0") return MailTls::None;
    if (text == "2") return MailTls::Implicit;
    // "1", a missing key or any other text all mean StartTls.
    return MailTls::StartTls;
}

int mailPort() {
    const std::string text = _ReadIni("MAIL", "PORT");
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Accepts 1 to 65535. The fallback reads TLS a second time: PORT missing with TLS "2" gives
    // 465, otherwise 25.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
        return mailTls() == MailTls::Implicit ? 465 : 25;
    return value;
}

std::string mailUser() { return _ReadIni("MAIL", "USER"); }
std::string mailPassword() { return _ReadIni("MAIL", "PASSWORD"); }
std::string mailFrom() { return _ReadIni("MAIL", "FROM"); }
std::string mailTo() { return _ReadIni("MAIL", "TO"); }

}  // namespace vz::config
