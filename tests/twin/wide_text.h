/*
 * Converts between UTF-8 std::string and UTF-16 std::wstring through the Win32 conversion calls.
 * Each conversion makes two passes: the first asks for the length needed, and the second fills a
 * string of exactly that size.
 */
#pragma once
// UTF-8 and Windows' wide text, for the console twin's test and the program it starts.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace vz::twin_test {

inline std::wstring wide(const std::string& text) {
    // An empty input gives n = 0 and so an empty result.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

inline std::string utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace vz::twin_test
