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
// Filtering and deleting act on the client copy only.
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
    void prior();
    void last();
    bool eof() const;
    bool bof() const { return bof_; }
    int recNo() const { return pos_; }   // 0-based position among the visible rows

    // Field of the current row; throws DataAccessError for an unknown name or no current row.
    const Value& field(const std::string& name) const;
    const Value& field(int index) const;

    // Keeps only the rows for which the predicate holds (empty predicate: all rows).
    void setFilter(std::function<bool(const ResultSet&, const Row&)> predicate);
    // Moves to the first visible row whose field equals the value (text comparison,
    // case-insensitive when asked); false and no move when there is none.
    bool locate(const std::string& field, const std::string& value, bool caseInsensitive = false);
    // Removes the current row from the client copy; the cursor stays on the next one.
    void deleteCurrent();

    const std::vector<Row>& allRows() const { return rows_; }

private:
    void refilter();

    std::vector<Column> columns_;
    std::vector<Row> rows_;
    std::vector<std::size_t> visible_;
    std::vector<bool> deleted_;
    std::function<bool(const ResultSet&, const Row&)> filter_;
    int pos_ = 0;
    bool bof_ = true;
};

}  // namespace vz::db
