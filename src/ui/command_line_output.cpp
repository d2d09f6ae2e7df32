#include "ui/command_line_output.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include <QApplication>
#include <QMessageBox>
#endif

namespace vz::ui {

#ifdef _WIN32
namespace {

// Where the text goes: the standard handle the program was given (a console, a file or a pipe its
// starter set), else the console of the program it was started from; nothing when it has neither.
HANDLE outputHandle(bool error) {
    const HANDLE given = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (given != nullptr && given != INVALID_HANDLE_VALUE && GetFileType(given) != FILE_TYPE_UNKNOWN) return given;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return nullptr;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    return console == INVALID_HANDLE_VALUE ? nullptr : console;
}

bool writeToStarter(const std::string& text, bool error) {
    const HANDLE out = outputHandle(error);
    if (!out) return false;
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    DWORD written = 0;
    // A console takes the text as it is; a redirected handle gets the bytes in UTF-8.
    if (!WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
        WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return true;
}

}  // namespace
#endif

void showCommandLineText(int& argc, char** argv, const std::string& text, bool error) {
#ifdef _WIN32
    if (writeToStarter(text, error)) return;
    QApplication app(argc, argv);
    const QString shown = QString::fromUtf8(text.data(), static_cast<QString::size_type>(text.size()));
    if (error)
        QMessageBox::warning(nullptr, QString::fromUtf8("Instalace databáze"), shown);
    else
        QMessageBox::information(nullptr, QString::fromUtf8("Instalace databáze"), shown);
#else
    (void)argc;
    (void)argv;
    std::fputs(text.c_str(), error ? stderr : stdout);
    std::fflush(error ? stderr : stdout);
#endif
}

}  // namespace vz::ui
