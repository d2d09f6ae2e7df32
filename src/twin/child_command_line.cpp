/*
 * Walks the line up to the first blank or tab outside quotes, flipping the quote state at each
 * double quote.
 */
#include "twin/child_command_line.h"

namespace vz::twin {

std::wstring argumentsAfterProgramName(const std::wstring& commandLine) {
    bool quoted = false;
    std::size_t i = 0;
    for (; i < commandLine.size(); ++i) {
        const wchar_t c = commandLine[i];
        if (c == L'"')
            quoted = !quoted;
        else if (!quoted && (c == L' ' || c == L'\t'))
            break;
    }
    // For `"C:\a b\x.com" /Q`, the quoted blank is skipped and i stops at 14, so the answer is "
    // /Q". With no blank the answer is empty.
    return commandLine.substr(i);
}

}  // namespace vz::twin
