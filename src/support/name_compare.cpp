/*
 * Compares and hashes names ignoring only ASCII case; NameHash folds each byte as sameName does,
 * so any two names sameName calls equal hash alike, as NameMap needs.
 */
#include "support/name_compare.h"

namespace vz {

namespace {
// Every other byte, each UTF-8 byte included, stays as it is.
char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool sameName(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (folded(a[i]) != folded(b[i])) return false;
    return true;
}

std::string foldName(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = folded(c);
    return out;
}

std::size_t NameHash::operator()(std::string_view name) const noexcept {
    std::size_t hash = 14695981039346656037ull;   // FNV-1a over the folded letters
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(folded(c))) * 1099511628211ull;
    return hash;
}

}  // namespace vz
