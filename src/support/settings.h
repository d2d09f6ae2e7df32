#pragma once
#include <filesystem>
#include <string>

namespace vz {

// How the mail report is protected on its way to the server (`[MAIL] TLS`).
enum class MailTls { None = 0, StartTls = 1, Implicit = 2 };

// The configuration `vurazavur.ini`, read once at start-up (`readSettings`) and handed to the
// parts that need it; nothing reads the file again during the run. One field per key, each with
// its default.
struct Settings {
    std::string file;                    // the file read; the login dialog writes `SERVER` back there

    // [DEBUG]
    std::string priorita;                // Priorita: the one trace priority written; empty: none
    int logMaxMegabytes = 10;            // LOGMAXMB: whole megabytes at which vurazavur.log is set aside as
                                         // vurazavur.log.1; 10 when missing, not a number or below 1

    // [SQL]
    std::string server;                  // SERVER
    std::string sqlUser;                 // USER (the /SLUZBASTART login)
    bool windowsAuthentication = false;  // OVERENIWINDOWS = "1": the unattended modes log in with the
                                         // account they run under; no name or password is read
    std::string reiDatabaze;             // Rei_DATABAZE
    bool bezVlakna = false;              // BEZVLAKNA = "1": no worker connections
    bool backup = true;                  // backup: on unless "0"
    bool neSluzba = false;               // nesluzba = "1": no service installation
    int commandTimeout = 7000;           // CommandTimeout: seconds; 7000 when missing, not a number or 0
    int autoZprava = 600;                // AUTOZPRAVA: seconds an unanswered box of an unattended run stays
                                         // open; 0: none, it is answered at once; 600 when missing, not a
                                         // number or negative
    std::string databazeInstal;          // DATABAZEINSTAL: file name of the install backup
    bool bezRestore = false;             // BEZRESTORE = "1": the install database is not restored
    bool stopOnDataLoss = false;         // ZTRATADAT = "STOP" (any case): a database that would lose data is left alone
    std::string odbcDriver;              // ODBCDRIVER: ODBC driver name; empty: best installed one
    bool encryptionOff = false;          // ENCRYPT = "0": transport encryption switched off
    bool trustServerCertificate = false; // TRUSTSERVERCERTIFICATE = "1": encryption kept, the server's own
                                         // certificate accepted
    std::string serverBackupFolder;      // SLOZKAPROSERVER: folder (a share) where a server on another
                                         // computer reads the backups it restores; empty: none
    std::string workFolder;              // WORKFOLDER: work folder for unpacked backups (not Windows)
    std::string adminCode;               // KODSPRAVCE: administrator code of the login dialog; empty: none
    std::string sql2008Sp2Url = "https://www.microsoft.com/en-us/download/details.aspx?id=12548";
                                         // SQL2008SP2URL: download page of the 2008 Service Pack 2
    std::string sql2014Sp3Url = "https://www.microsoft.com/en-us/download/details.aspx?id=57474";
                                         // SQL2014SP3URL: download page of the 2014 Service Pack 3
    std::string officeNetwork;           // OFFICENET: address prefix of the developers' office network
    std::string officeServer;            // OFFICESERVER: the developers' test server (no service there)
    std::string demoUrl;                 // DEMOURL: address of the template backup zData_Demo.bak
    std::string odbcUrl;                 // ODBCURL, else the older OLEDBURL: base address of the SQL Server
                                         // driver downloads; empty: none
    int transferSilence = 60;            // PRENOSTICHO: seconds without a byte that end a download or the
                                         // mail; 60 when missing, not a number or below 1
    std::string driverPublisher = "Microsoft Corporation";
                                         // VYDAVATELOVLADACE: signer the driver and the update must carry
    std::string servicePublisher;        // VYDAVATELSLUZBY: signer the service installer must carry; empty:
                                         // any trusted signer
    std::string zmenyUrl;                // ZMENYURL: address of the page with the changes of the new version

    // [AUTOSTART]
    std::string autostartUser;           // USER (the /AUTO and /ZEMOSTART login)
    std::string autostartPassword;       // PASSWORD (the /AUTO password)

    // [MAIL] the e-mail report of a run
    std::string mailServer;              // SERVER: SMTP host; empty: no mail is sent
    MailTls mailTls = MailTls::StartTls; // TLS: 0 none, 1 STARTTLS required, 2 implicit TLS; else 1
    int mailPort = 25;                   // PORT: 25 (465 with implicit TLS) when missing or not a port
    std::string mailUser;                // USER: login name; empty: no login
    std::string mailPassword;            // PASSWORD
    std::string mailFrom;                // FROM: sender address
    std::string mailTo;                  // TO: recipient address
};

// The settings of `file`; a missing file, section or key gives the key's default.
Settings readSettings(const std::string& file);
// The settings' file of the program `executable`: `vurazavur.ini` beside it.
std::string settingsFileBeside(const std::filesystem::path& executable);

// Writes the server the login dialog connected to back to the settings' file (`[SQL] SERVER`).
// Throws std::runtime_error when the file cannot be written.
void writeServer(const Settings& settings, const std::string& server);

}  // namespace vz
