#pragma once
#include <string>
#include <unordered_map>
#include <vector>


namespace vz {

struct RunState;
class Log;
class SqlHelpers;
class StatementRunner;

// Indexes that stand in the way of a column change: the list of index key columns
// (`ADS_Index`, loaded when the constraints are switched off) and their removal.
class ColumnIndexes {
public:
    ColumnIndexes(RunState& state, Log& log, SqlHelpers& sql, StatementRunner& exec)
        : state_(state), log_(log), sql_(sql), exec_(exec) {}

    // The three-step text of `ADS_Index`, run on the customer database.
    static const std::string& indexListQuery();

    // Loads `ADS_Index` from ADC_data (command time-out 3000 seconds).
    void openADS_Index();
    // Drops every index that has the column among its key columns, each index once per database.
    void ZrusIndexNaSloupcich(const std::string& Tabulka, const std::string& Sloupec);
    // The indexes dropped on the database ("table.index", `FSeznamZrusindex`), each once,
    // whatever later loads of `ADS_Index` say.
    const std::vector<std::string>& droppedIndexes() const { return dropped_; }
    // A database's reinstallation starts (and a new start-up): no index of it is dropped yet.
    void forgetDroppedIndexes() { dropped_.clear(); }

private:
    struct KeyColumn {
        std::string NAZEV;
        std::string TABULKANAZEV;
        int PORADI = 0;
        std::string SLOUPEC;
        bool deleted = false;   // removed from the client copy once its index is dropped
    };

    bool alreadyDropped(const std::string& key) const;

    RunState& state_;
    Log& log_;
    SqlHelpers& sql_;
    StatementRunner& exec_;
    std::vector<KeyColumn> rows_;
    std::unordered_map<std::string, std::vector<std::size_t>> byColumn_;   // table + column, ignoring case
    std::vector<std::string> dropped_;
};

}  // namespace vz
