/*
 * Builds a Settings value from one ini file: each field starts at the default declared in
 * Settings, and readSettings replaces it key by key through SettingsFile, which wraps _ReadIni and
 * turns text into checked whole numbers. Text keys are taken as read, some trimmed; flags compare
 * against exact strings. writeServer is the only writer and touches just [SQL] SERVER.
 */
#include "support/settings.h"

#include <charconv>

#include "support/file_utils.h"
#include "support/ini.h"
#include "support/text_utils.h"

namespace vz {

namespace {

// The reading of one file's keys.
class SettingsFile {
public:
    explicit SettingsFile(const std::string& file) : file_(file) {}

    // Each call reads the file again through _ReadIni; nothing is cached.
    std::string read(const char* section, const char* key) const { return _ReadIni(section, key, file_); }

    // A whole number; `fallback` when it is missing, no number or rejected by `accepted`.
    template <typename Accepted>
    int wholeNumber(const char* section, const char* key, int fallback, Accepted accepted) const {
        const std::string value = read(section, key);
        int number = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The whole value must parse: "12x" stops early so end differs, " 12" or "+12" fail in
        // from_chars, and a value too large sets ec; each gives fallback.
        if (value.empty() || ec != std::errc() || end != value.data() + value.size() || !accepted(number))
            return fallback;
        return number;
    }

    int wholeNumberFrom(const char* section, const char* key, int minimum, int fallback) const {
        // The minimum is inclusive: LOGMAXMB "1" stays 1, while "0" gives the fallback 10.
        return wholeNumber(section, key, fallback, [minimum](int n) { return n >= minimum; });
    }

    // The value of the [SQL] key, or `fallback` when it is empty.
    std::string textOr(const char* key, const std::string& fallback) const {
        const std::string value = read("SQL", key);
        return value.empty() ? fallback : value;
    }

private:
    std::string file_;
};

// Only an exact "0" or "2" is recognised; a missing key, "1" or any other text, " 2" included,
// means StartTls.
MailTls mailTlsOf(const std::string& text) {
    if (text == "0") return MailTls::None;
    if (text == "2") return MailTls::Implicit;
    return MailTls::StartTls;
}

}  // namespace

Settings readSettings(const std::string& file) {
    const SettingsFile ini(file);
    Settings s;
    s.file = file;

    s.priorita = ini.read("DEBUG", "Priorita");
    s.logMaxMegabytes = ini.wholeNumberFrom("DEBUG", "LOGMAXMB", 1, 10);

    s.server = ini.read("SQL", "SERVER");
    s.sqlUser = ini.read("SQL", "USER");
    // Trimmed, so " 1 " counts here, whereas BEZVLAKNA, BEZRESTORE and similar flags compare the
    // raw text.
    s.windowsAuthentication = trimmed(ini.read("SQL", "OVERENIWINDOWS")) == "1";
    s.reiDatabaze = ini.read("SQL", "Rei_DATABAZE");
    s.bezVlakna = ini.read("SQL", "BEZVLAKNA") == "1";
    // On for any value but exactly "0", a missing key included.
    s.backup = ini.read("SQL", "backup") != "0";
    s.neSluzba = ini.read("SQL", "nesluzba") == "1";
    // Of the numbers, only zero is rejected; a negative one is kept.
    s.commandTimeout = ini.wholeNumber("SQL", "CommandTimeout", 7000, [](int n) { return n != 0; });
    s.autoZprava = ini.wholeNumberFrom("SQL", "AUTOZPRAVA", 0, 600);
    s.databazeInstal = ini.read("SQL", "DATABAZEINSTAL");
    s.bezRestore = ini.read("SQL", "BEZRESTORE") == "1";
    s.stopOnDataLoss = upperAscii(trimmed(ini.read("SQL", "ZTRATADAT"))) == "STOP";
    s.odbcDriver = ini.read("SQL", "ODBCDRIVER");
    s.encryptionOff = ini.read("SQL", "ENCRYPT") == "0";
    s.trustServerCertificate = ini.read("SQL", "TRUSTSERVERCERTIFICATE") == "1";
    s.serverBackupFolder = trimmed(ini.read("SQL", "SLOZKAPROSERVER"));
    s.workFolder = ini.read("SQL", "WORKFOLDER");
    s.adminCode = ini.read("SQL", "KODSPRAVCE");
    // Passing the field's own default as the fallback keeps the built-in address when the key is
    // empty.
    s.sql2008Sp2Url = ini.textOr("SQL2008SP2URL", s.sql2008Sp2Url);
    s.sql2014Sp3Url = ini.textOr("SQL2014SP3URL", s.sql2014Sp3Url);
    s.officeNetwork = ini.read("SQL", "OFFICENET");
    s.officeServer = ini.read("SQL", "OFFICESERVER");
    s.demoUrl = ini.read("SQL", "DEMOURL");
    const std::string odbcUrl = ini.read("SQL", "ODBCURL");
    // Blankness is judged after trimming, but the value is kept untrimmed.
    s.odbcUrl = trimmed(odbcUrl).empty() ? ini.read("SQL", "OLEDBURL") : odbcUrl;
    s.transferSilence = ini.wholeNumberFrom("SQL", "PRENOSTICHO", 1, 60);
    const std::string driverPublisher = trimmed(ini.read("SQL", "VYDAVATELOVLADACE"));
    if (!driverPublisher.empty()) s.driverPublisher = driverPublisher;
    s.servicePublisher = trimmed(ini.read("SQL", "VYDAVATELSLUZBY"));
    s.zmenyUrl = ini.read("SQL", "ZMENYURL");

    s.autostartUser = ini.read("AUTOSTART", "USER");
    s.autostartPassword = ini.read("AUTOSTART", "PASSWORD");

    s.mailServer = ini.read("MAIL", "SERVER");
    // Read before the port, whose default follows it: Implicit gives 465, otherwise 25.
    s.mailTls = mailTlsOf(ini.read("MAIL", "TLS"));
    s.mailPort = ini.wholeNumber("MAIL", "PORT", s.mailTls == MailTls::Implicit ? 465 : 25,
                                 [](int n) { return n >= 1 && n <= 65535; });
    s.mailUser = ini.read("MAIL", "USER");
    s.mailPassword = ini.read("MAIL", "PASSWORD");
    s.mailFrom = ini.read("MAIL", "FROM");
    s.mailTo = ini.read("MAIL", "TO");
    return s;
}

std::string settingsFileBeside(const std::filesystem::path& executable) {
    return utf8Of(executable.parent_path() / "vurazavur.ini");
}

void writeServer(const Settings& settings, const std::string& server) {
    // Only the file changes; settings, being const, keeps its old server.
    _WriteIni("SQL", "SERVER", server, settings.file);
}

}  // namespace vz
