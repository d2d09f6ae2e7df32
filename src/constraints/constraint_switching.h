#pragma once
#include <string>


namespace vz {

struct RunState;
class Log;
class SqlHelpers;
class StatementRunner;
class Progress;

class ConstraintCatalogue;
class ColumnIndexes;

// Switching the customer database's constraints off and on around the upgrade: obsolete
// indexes and constraints dropped before the table changes, missing ones created at the end.
class ConstraintSwitching {
public:
    ConstraintSwitching(RunState& state, Log& log, SqlHelpers& sql, StatementRunner& exec, Progress& progress,
                        ConstraintCatalogue& catalogue, ColumnIndexes& indexes)
        : state_(state), log_(log), sql_(sql), exec_(exec), progress_(progress), catalogue_(catalogue),
          indexes_(indexes) {}

    // Capture, drop what the target does not hold identically, load the index list, checking off.
    void VypniConstraints();
    // Drops the captured indexes and constraints that the target catalogue does not hold identically.
    void VymazNeplatneConstraints();
    // Capture, create what the database lacks, checking on.
    void ZapniConstraints();
    // Checking on, with the rows checked, for every foreign key and check that is off or not
    // trusted, without a capture; one whose rows violate it is switched on unchecked and named in
    // the log and the run report.
    void switchCheckingOn();
    // Checking off, one statement per user table.
    void NoCheckConstrainst();
    // Checking on, as `switchCheckingOn`.
    void CheckConstrainst();
    // Drops the constraints of the table and the foreign keys that refer to it.
    void ZrusConstraintTabulka(const std::string& Tabulka);

    static const std::string& dropListQuery();
    static const std::string& createListQuery();

private:
    // Runs the first column of every row on ADC_data, logging each row first.
    void runEachRow(const std::string& query, const std::string& logPrefix);
    void switchEachTable(const std::string& label, const std::string& clause);

    RunState& state_;
    Log& log_;
    SqlHelpers& sql_;
    StatementRunner& exec_;
    Progress& progress_;
    ConstraintCatalogue& catalogue_;
    ColumnIndexes& indexes_;
};

}  // namespace vz
