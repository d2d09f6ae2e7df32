// What the console twin's tests start in place of vurazavur.exe: a window program, as that one
// is. On the standard output it writes its own file, its whole command line and each argument
// as Windows reads it from the wide command line, on the standard error the number of arguments,
// all in UTF-8 through the handles it was given; it ends with the status that the environment
// variable VZ_TWIN_FIXTURE_STATUS names (0 without it).
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "wide_text.h"

namespace {

using vz::twin_test::utf8;

void write(DWORD which, const std::wstring& line) {
    const std::string text = utf8(line) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(which), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int main() {
    wchar_t self[32768] = {};
    GetModuleFileNameW(nullptr, self, 32768);
    write(STD_OUTPUT_HANDLE, std::wstring(L"program: ") + self);
    write(STD_OUTPUT_HANDLE, std::wstring(L"line: ") + GetCommandLineW());
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i) write(STD_OUTPUT_HANDLE, std::wstring(L"argument: [") + arguments[i] + L"]");
    LocalFree(arguments);
    write(STD_ERROR_HANDLE, L"chybový výstup: " + std::to_wstring(count - 1) + L" argumentů");

    wchar_t status[32] = {};
    if (GetEnvironmentVariableW(L"VZ_TWIN_FIXTURE_STATUS", status, 32) == 0) return 0;
    return static_cast<int>(std::wcstoul(status, nullptr, 10));
}
