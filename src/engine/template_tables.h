#pragma once
#include <memory>
#include <string>
#include <vector>

#include "db/result_set.h"

namespace vz {

struct RunState;
class Log;
class Ui;
class Operator;
class SqlHelpers;
class StatementRunner;
class Progress;
class ScriptRunner;
class Credentials;
class ConstraintSwitching;
struct RunPlan;

// The template tables ("vzorové tabulky"): tables whose content the install database supplies,
// refilled from its R_ copies as `REI_UPDATETABLE` lists them, with the data version kept as
// kind 4 of `T09Verze`.
class TemplateTables {
public:
    TemplateTables(RunState& state, Log& log, Ui& ui, Operator& person, SqlHelpers& sql, StatementRunner& exec,
                   Progress& progress, ScriptRunner& scripts, Credentials& credentials,
                   ConstraintSwitching& constraints)
        : state_(state), log_(log), ui_(ui), person_(person), sql_(sql), exec_(exec), progress_(progress),
          scripts_(scripts), credentials_(credentials), constraints_(constraints) {}
    TemplateTables(const TemplateTables&) = delete;
    TemplateTables& operator=(const TemplateTables&) = delete;

    // Refills the template tables of the database on `ADC_data`; then, unless `BezPoScript`,
    // runs the "after" update scripts.
    void VzoroveTabulky(bool BezPoScript);
    // "Jen tabulky": the refill alone for every database of `plan` (the operator's selection).
    void refillDatabases(const RunPlan& plan);

    // One template table as the next refill of the database on `ADC_data` treats it.
    struct Refill {
        std::string table;
        std::string condition;   // the search condition without "where"; empty: every row
        bool deletes = false;    // its rows (under the condition) are deleted
        bool copies = false;     // the install database's rows are copied in
    };
    // The rows of `REI_UPDATETABLE` that the next refill processes; `installed` receives the
    // recorded template version (-1: unreadable, and then nothing is refilled).
    std::vector<Refill> plannedRefills(int& installed);
    // The recorded template version of the database on `ADC_data`; -1 when unreadable.
    int installedVersion();
    // A row runs when it belongs to every run (0) or is newer than the recorded version.
    static bool rowRuns(int version, int installed) { return version == 0 || version > installed; }

private:
    // `ADS_UpdateTable`: read once and kept while the install connection stays the same.
    db::ResultSet* updateTable();
    // The writable columns of a customer table, joined by ","; false when it cannot be opened.
    bool columnList(const std::string& table, std::string& columns);
    // False when the row's delete or copy failed (and was rolled back).
    bool refreshRow(const db::ResultSet& row);
    bool refill(const std::string& table, const std::string& action, const std::string& where, const std::string& copy);
    void ZmenaVerze(int kind, int version);

    RunState& state_;
    Log& log_;
    Ui& ui_;
    Operator& person_;
    SqlHelpers& sql_;
    StatementRunner& exec_;
    Progress& progress_;
    ScriptRunner& scripts_;
    Credentials& credentials_;
    ConstraintSwitching& constraints_;
    std::unique_ptr<db::ResultSet> ADS_UpdateTable_;
    std::string readFrom_;
};

}  // namespace vz
