#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace vz {

// A JSON document the program writes (the preview, the run report); its members keep the order
// in which they are set.
using JsonDocument = nlohmann::ordered_json;

// A count that may be unknown (negative): null then.
JsonDocument jsonCount(long long number);

// An array of one element per item, made by `element` (empty items: an empty array, not null).
template <typename Items, typename Element>
JsonDocument jsonArray(const Items& items, Element element) {
    JsonDocument array = JsonDocument::array();
    for (const auto& item : items) array.push_back(element(item));
    return array;
}

// The document as its file holds it: two spaces of indentation per level, UTF-8 unescaped (a
// malformed sequence becomes U+FFFD), every control character but \n, \r and \t as \u00xx,
// and a line end after the document.
std::string jsonFileText(const JsonDocument& document);

}  // namespace vz
