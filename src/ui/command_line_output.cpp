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

// Writes to the parent's console, when the program was started from one.
bool writeToParentConsole(const std::string& text, bool error) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    const HANDLE out = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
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
    if (writeToParentConsole(text, error)) return;
    QApplication app(argc, argv);
    const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
