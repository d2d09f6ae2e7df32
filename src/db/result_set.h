#pragma once
#include <functional>
#include <string>
#include <vector>

#include "db/value.h"

namespace vz::db {

struct Column {
    std::string name;
    ColumnType type = ColumnType::Other;
    bool readOnly = false;   // identity and computed columns
};

// A fully fetched result (a client-side static cursor): columns, typed rows and a cursor.
// Filtering acts on the client copy only.
class ResultSet {
public:
    using Row = std::vector<Value>;

    ResultSet() = default;
    ResultSet(std::vector<Column> columns, std::vector<Row> rows);

    const std::vector<Column>& columns() const { return columns_; }
    int fieldIndex(const std::string& name) const;   // case-insensitive; -1 when absent

    // Rows visible through the filter.
    int recordCount() const { return static_cast<int>(visible_.size()); }
    bool isEmpty() const { return visible_.empty(); }

    void first();
    void next();
    void last();
    bool eof() const;

    // Field of the current row; throws DataAccessError for an unknown name or no current row.
    const Value& field(const std::string& name) const;
    const Value& field(int index) const;

    // Keeps only the rows for which the predicate holds (empty predicate: all rows).
    void setFilter(std::function<bool(const ResultSet&, const Row&)> predicate);

    const std::vector<Row>& allRows() const { return rows_; }

private:
    void refilter();

    std::vector<Column> columns_;
    std::vector<Row> rows_;
    std::vector<std::size_t> visible_;
    std::function<bool(const ResultSet&, const Row&)> filter_;
    int pos_ = 0;
};

}  // namespace vz::db
