// A program for the tests of starting programs on Windows. It writes what it was started with
// into the file its first argument names: its current folder, then each further argument as
// the C runtime read it from the wide command line, all in UTF-8 and each ended by a NUL (so
// that blanks, quotes and empty arguments stay visible). Its exit code is the number of those
// further arguments.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return -1;
    wchar_t folder[MAX_PATH + 1] = {};
    if (!GetCurrentDirectoryW(MAX_PATH + 1, folder)) return -1;
    std::string content = utf8(folder) + '\0';
    for (int i = 2; i < argc; ++i) content += utf8(argv[i]) + '\0';
    FILE* out = _wfopen(argv[1], L"wb");
    if (!out) return -1;
    const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    return std::fclose(out) == 0 && written ? argc - 2 : -1;
}
