#pragma once
#include <filesystem>
#include <string>

namespace vz {

struct RunState;
class Log;
class Ui;
class Operator;
class SqlHelpers;
class KwLib;
class Credentials;

// A new customer database restored from the template backup under a new name: the demo
// database itself, a production database named by the operator, or (unattended) the
// database named on the command line.
class NewDatabase {
public:
    NewDatabase(RunState& state, Log& log, Ui& ui, Operator& person, SqlHelpers& sql, KwLib& kwlib,
                Credentials& credentials, std::filesystem::path programFolder);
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
    // Unpacks the archive and moves its template backup to `templateFile`; false when the move
    // failed (the operator has been told why).
    bool unpack(const std::string& Nazev, const std::filesystem::path& templateFile);
    // A message box interactively, a log line in the unattended mode.
    void tell(const std::string& text);
    // A log line of the unattended mode's steps.
    void step(const std::string& text);

    RunState& state_;
    Log& log_;
    Ui& ui_;
    Operator& person_;
    SqlHelpers& sql_;
    KwLib& kwlib_;
    Credentials& credentials_;
    std::filesystem::path programFolder_;
    bool unattended_ = false;
    bool creating_ = false;
};

inline constexpr char kTemplateName[] = "zData_Demo";

// Why `name` cannot be used as a new database's name (it goes into file paths); empty when it can.
std::string newDatabaseNameProblem(const std::string& name);

// The restore of the template backup `templateFile` as `name`, its files in `dataFolder`
// (which ends with the path delimiter).
std::string restoreStatement(const std::string& name, const std::string& templateFile, const std::string& dataFolder);

}  // namespace vz
