#pragma once
#include <ctime>
#include <functional>
#include <string>

#include "run/outcome.h"

namespace vz {

struct RunState;
class Log;
class Ui;
class Operator;
class SqlHelpers;
class Progress;
class DatabaseList;

// The backup of the database under reinstallation, made by the install database's procedure
// `IP99_BackupR` into the folder that the customer database configures.
class Backup {
public:
    Backup(RunState& state, Log& log, Ui& ui, Operator& person, SqlHelpers& sql, Progress& progress,
           DatabaseList& databases)
        : state_(state), log_(log), ui_(ui), person_(person), sql_(sql), progress_(progress), databases_(databases) {}
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    // The local time used for the file name; tests fix it.
    void setLocalTime(std::function<std::tm()> now) { now_ = std::move(now); }

    // Done when the run may go on: backup made, or none asked for; else the run stops.
    Outcome BackupDatabaze();
    // Whether the database under reinstallation (the target) is backed up first.
    bool wanted();
    // The file its backup goes to, from the folder the customer database (`ADC_data`) configures.
    std::string plannedFile();

    // The check box `Ch_backup` changed: the current database of the list keeps the choice.
    void keepBackupChoice(bool backup);

    // The file the backup of `database` goes to, in `folder` (a trailing delimiter is dropped).
    std::string backupFileName(std::string folder, const std::string& database) const;

private:
    RunState& state_;
    Log& log_;
    Ui& ui_;
    Operator& person_;
    SqlHelpers& sql_;
    Progress& progress_;
    DatabaseList& databases_;
    std::function<std::tm()> now_;
};

// The number's text filled on the left with `fill` up to `length` characters.
std::string _setMinStrLen(const std::string& text, int length, char fill = '0');
// "yyyymmdd_hhnn" of a local time.
std::string getFormatedDateTime(const std::tm& time);

}  // namespace vz
