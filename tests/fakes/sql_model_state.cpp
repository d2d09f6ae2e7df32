#include "fakes/sql_model_state.h"

namespace vz::test::model {

int ModelTable::columnIndex(const std::string& name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (sameName(columns[i].name, name)) return static_cast<int>(i);
    return -1;
}

const ModelColumn* ModelTable::column(const std::string& name) const {
    const int at = columnIndex(name);
    return at < 0 ? nullptr : &columns[static_cast<std::size_t>(at)];
}

}  // namespace vz::test::model
