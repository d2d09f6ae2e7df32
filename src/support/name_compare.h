#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vz {

// Names of tables, columns and indexes compared as the server's default collation and the data
// sets' filters compare them: ignoring the case of ASCII letters.
bool sameName(std::string_view a, std::string_view b) noexcept;
std::string foldName(std::string_view name);

// Hash and equality for maps keyed by such names, usable with string views, so that a lookup
// neither folds nor allocates.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept;
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return sameName(a, b); }
};
template <typename T>
using NameMap = std::unordered_map<std::string, T, NameHash, NameEqual>;

}  // namespace vz
