/*
 * Writes one line to standard error and turns a Windows error code into readable text.
 * tellOnStandardError appends CRLF and asks GetConsoleMode whether the handle is a console: a
 * console takes the wide text directly, any other handle gets UTF-8, sized by a first
 * WideCharToMultiByte call and filled by a second. windowsErrorText lets the system allocate the
 * message, frees it, and trims trailing line breaks and spaces.
 */
#include "twin/standard_error.h"

namespace vz::twin {

void tellOnStandardError(const std::wstring& line) {
    const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    // Without a standard error handle the line is dropped silently.
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    const std::wstring text = line + L"\r\n";
    DWORD written = 0;
    DWORD consoleMode = 0;
    if (GetConsoleMode(out, &consoleMode)) {
        WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr, nullptr);
    WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

std::wstring windowsErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // A length of 0 means the system has no text for the code, so only the code is returned.
    std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    const std::wstring code = L"(chyba " + std::to_wstring(error) + L")";
    // For error 2 with no system text the result is just "(chyba 2)".
    return text.empty() ? code : text + L" " + code;
}

}  // namespace vz::twin
