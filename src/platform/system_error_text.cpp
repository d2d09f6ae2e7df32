/*
 * Turns system error codes into UTF-8 text: on Windows through FormatMessageW and a UTF-8
 * conversion, elsewhere through the system category. errorText sends only system-category codes
 * this way.
 */
#include "platform/system_error_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vz {

#ifdef _WIN32
std::string systemErrorText(int code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    // An unknown code gives a fixed word and the number instead.
    if (text.empty()) return "chyba " + std::to_string(code);
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}
#else
std::string systemErrorText(int code) { return std::system_category().message(code); }
#endif

std::string errorText(const std::error_code& error) {
    // Other categories, e.g. the generic one, use their own message.
    if (error.category() == std::system_category()) return systemErrorText(error.value());
    return error.message();
}

}  // namespace vz
