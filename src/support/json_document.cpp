#include "support/json_document.h"

namespace vz {

JsonDocument jsonCount(long long number) { return number < 0 ? JsonDocument() : JsonDocument(number); }

std::string jsonFileText(const JsonDocument& document) {
    const std::string dumped = document.dump(2, ' ', false, JsonDocument::error_handler_t::replace);
    // The library writes backspace and form feed as \b and \f; the files have always spelt them
    // as the other control characters. A backslash only occurs inside strings, as an escape.
    std::string text;
    text.reserve(dumped.size() + 1);
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        text += dumped[i];
        if (dumped[i] != '\\') continue;
        const char escaped = dumped[++i];
        text += escaped == 'b' ? "u0008" : escaped == 'f' ? "u000c" : std::string(1, escaped);
    }
    return text + "\n";
}

}  // namespace vz
