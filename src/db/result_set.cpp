#include "db/result_set.h"

#include "db/errors.h"

namespace vz::db {

namespace {
bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
}  // namespace

ResultSet::ResultSet(std::vector<Column> columns, std::vector<Row> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {
    refilter();
}

int ResultSet::fieldIndex(const std::string& name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (equalNoCase(columns_[i].name, name)) return static_cast<int>(i);
    return -1;
}

void ResultSet::refilter() {
    visible_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!filter_ || filter_(*this, rows_[i])) visible_.push_back(i);
    first();
}

void ResultSet::first() { pos_ = 0; }
void ResultSet::next() { if (pos_ < recordCount()) ++pos_; }
void ResultSet::last() { pos_ = recordCount() > 0 ? recordCount() - 1 : 0; }
bool ResultSet::eof() const { return pos_ >= recordCount(); }

const Value& ResultSet::field(int index) const {
    if (eof()) throw DataAccessError("Žádný aktuální záznam");
    if (index < 0 || index >= static_cast<int>(columns_.size()))
        throw DataAccessError("Pole s indexem " + std::to_string(index) + " neexistuje");
    return rows_[visible_[static_cast<std::size_t>(pos_)]][static_cast<std::size_t>(index)];
}

const Value& ResultSet::field(const std::string& name) const {
    const int index = fieldIndex(name);
    if (index < 0) throw DataAccessError("Pole " + name + " nenalezeno");
    return field(index);
}

void ResultSet::setFilter(std::function<bool(const ResultSet&, const Row&)> predicate) {
    filter_ = std::move(predicate);
    refilter();
}

}  // namespace vz::db
