#pragma once
#include <string>

namespace vz::config {

// One accessor per key of `vurazavur.ini`, each with its default. Every call reads the file
// (through the cache of `_ReadIni`), so a change made while the program runs takes effect.

// [DEBUG]
std::string priorita();              // Priorita: the one trace priority written; empty: none
int logMaxMegabytes();               // LOGMAXMB: whole megabytes at which vurazavur.log is set aside as
                                     // vurazavur.log.1; 10 when missing, not a number or below 1

// [SQL]
std::string server();                // SERVER
void setServer(const std::string& value);  // written back by the login dialog
std::string sqlUser();               // USER (the /SLUZBASTART login)
bool windowsAuthentication();        // OVERENIWINDOWS = "1": the unattended modes log in with the
                                     // account they run under; no name or password is read
std::string reiDatabaze();           // Rei_DATABAZE
bool bezVlakna();                    // BEZVLAKNA = "1": no worker connections
bool backup();                       // backup: on unless "0"
bool neSluzba();                     // nesluzba = "1": no service installation
int commandTimeout();                // CommandTimeout: seconds; 7000 when missing, not a number or 0
int autoZprava();                    // AUTOZPRAVA: seconds an unanswered box of an unattended run stays
                                     // open; 0: none, it is answered at once; 600 when missing, not a
                                     // number or negative
std::string databazeInstal();        // DATABAZEINSTAL: file name of the install backup
bool bezRestore();                   // BEZRESTORE = "1": the install database is not restored
bool stopOnDataLoss();               // ZTRATADAT = "STOP" (any case): a database that would lose data is left alone
std::string odbcDriver();            // ODBCDRIVER: ODBC driver name; empty: best installed one
bool encryptionOff();                // ENCRYPT = "0": transport encryption switched off
bool trustServerCertificate();       // TRUSTSERVERCERTIFICATE = "1": encryption kept, the server's own
                                     // certificate accepted
std::string serverBackupFolder();    // SLOZKAPROSERVER: folder (a share) where a server on another
                                     // computer reads the backups it restores; empty: none
std::string workFolder();            // WORKFOLDER: work folder for unpacked backups (not Windows)
std::string adminCode();             // KODSPRAVCE: administrator code of the login dialog; empty: none
std::string sql2008Sp2Url();         // SQL2008SP2URL: download page of the 2008 Service Pack 2
std::string sql2014Sp3Url();         // SQL2014SP3URL: download page of the 2014 Service Pack 3
std::string officeNetwork();         // OFFICENET: address prefix of the developers' office network
std::string officeServer();          // OFFICESERVER: the developers' test server (no service there)
std::string demoUrl();               // DEMOURL: address of the template backup zData_Demo.bak
std::string odbcUrl();               // ODBCURL, else the older OLEDBURL: base address of the SQL Server driver
                                     // downloads; empty: none
int transferSilence();               // PRENOSTICHO: seconds without a byte that end a download or the mail;
                                     // 60 when missing, not a number or below 1
std::string driverPublisher();       // VYDAVATELOVLADACE: signer the driver and the update must carry;
                                     // "Microsoft Corporation" when missing
std::string servicePublisher();      // VYDAVATELSLUZBY: signer the service installer must carry; empty:
                                     // any trusted signer
std::string zmenyUrl();              // ZMENYURL: address of the page with the changes of the new version

// [AUTOSTART]
std::string autostartUser();         // USER (the /AUTO and /ZEMOSTART login)
std::string autostartPassword();     // PASSWORD (the /AUTO password)

// [MAIL] the e-mail report of a run
enum class MailTls { None = 0, StartTls = 1, Implicit = 2 };
std::string mailServer();            // SERVER: SMTP host; empty: no mail is sent
MailTls mailTls();                   // TLS: 0 none, 1 STARTTLS required, 2 implicit TLS; else 1
int mailPort();                      // PORT: 25 (465 with implicit TLS) when missing or not a port
std::string mailUser();              // USER: login name; empty: no login
std::string mailPassword();          // PASSWORD
std::string mailFrom();              // FROM: sender address
std::string mailTo();                // TO: recipient address

}  // namespace vz::config
