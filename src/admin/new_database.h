#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vz {

struct RunState;
class Log;
struct Settings;
class Ui;
class Operator;
class SqlHelpers;
class KwLib;
class Credentials;
class BackupHandover;

// A file of a backup as RESTORE FILELISTONLY lists it: its logical name and its type ('D' data,
// 'L' log; 'F' full-text catalogue, 'S' file stream).
struct BackupFile {
    std::string logicalName;
    char type = 'D';
};

// A new customer database restored from the template backup under a new name: the demo
// database itself, a production database named by the operator, or (unattended) the
// database named on the command line.
class NewDatabase {
public:
    NewDatabase(RunState& state, Log& log, const Settings& settings, Ui& ui, Operator& person, SqlHelpers& sql,
                KwLib& kwlib, Credentials& credentials, BackupHandover& handover, std::filesystem::path programFolder);
    NewDatabase(const NewDatabase&) = delete;
    NewDatabase& operator=(const NewDatabase&) = delete;

    // `Nazev`: the template's name; `Dotaz`: the operator names the new database.
    void ZalozeniDatabaze(const std::string& Nazev, bool Dotaz);
    // "Založení demoverze (zData_demo)".
    void createDemoDatabase();
    // "Založení ostré databáze (vzor zData_demo)".
    void createProductionDatabase();

    // The unattended mode: creates the database named on the command line without asking
    // anything, every step and failure in the log; the exit status tells whether it was
    // created; the window closes at the end.
    void runUnattended();

private:
    bool create(const std::string& Nazev, bool Dotaz, const std::string& givenName);
    bool login();
    bool obtainTemplate(const std::string& Nazev, const std::filesystem::path& templateFile);
    bool download(const std::filesystem::path& templateFile);
    // The files of the template backup as the server reads them; nothing when it cannot read
    // them or holds files other than data and log (the operator has been told why).
    std::optional<std::vector<BackupFile>> templateFiles(const std::string& templateFile);
    // Unpacks the archive and moves its template backup to `templateFile`; false when the move
    // failed (the operator has been told why).
    bool unpack(const std::string& Nazev, const std::filesystem::path& templateFile);
    // A message box interactively, a log line in the unattended mode.
    void tell(const std::string& text);
    // A log line of the unattended mode's steps.
    void step(const std::string& text);

    RunState& state_;
    Log& log_;
    const Settings& settings_;
    Ui& ui_;
    Operator& person_;
    SqlHelpers& sql_;
    KwLib& kwlib_;
    Credentials& credentials_;
    BackupHandover& handover_;
    std::filesystem::path programFolder_;
    bool unattended_ = false;
    bool creating_ = false;
};

inline constexpr char kTemplateName[] = "zData_Demo";

// Why `name` cannot be used as a new database's name (it goes into file paths); empty when it can.
std::string newDatabaseNameProblem(const std::string& name);

// The restore of the template backup `templateFile` as `name`, each of its `files` moved into
// `dataFolder` (which ends with the path delimiter): the first data file to name.mdf, the first
// log to name.ldf, further ones to name_2.ndf, name_3.ndf... and name_2.ldf... The files are
// data and log files only.
std::string restoreStatement(const std::string& name, const std::string& templateFile, const std::string& dataFolder,
                             const std::vector<BackupFile>& files);

}  // namespace vz
