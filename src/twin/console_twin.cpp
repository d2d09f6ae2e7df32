// vurazavur.com, the console twin of vurazavur.exe. vurazavur.exe is a window program: typed in
// cmd.exe or PowerShell it returns the prompt at once and its exit status is lost. Typed as
// "vurazavur", this console program comes first (PATHEXT lists .COM before .EXE): it starts
// vurazavur.exe from its own folder with the same arguments and the same standard handles,
// waits for it, and ends with its exit status, so the prompt waits and %ERRORLEVEL% and
// $LASTEXITCODE hold the outcome, as with any console tool.
#include <windows.h>

#include <atomic>
#include <string>

#include "twin/child_command_line.h"
#include "twin/own_folder.h"
#include "twin/standard_error.h"
#include "twin/twin_status.h"

namespace {
using namespace vz::twin;

std::atomic<DWORD> startedProcessId{0};

std::wstring startedProgram() { return L"vurazavur.exe (proces " + std::to_wstring(startedProcessId.load()) + L")"; }

// Ctrl+C and Ctrl+Break do not stop a run half-way: the program goes on to its end (a stopped
// reinstallation would leave a database half changed) and this one keeps waiting for it. When
// the console closes or Windows shuts down, Windows ends this program once the handler returns:
// the started one runs on by itself, and standard error (when it is a file) says so. A log-off
// of another user (which a console of a scheduled task hears too) changes nothing.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (startedProcessId.load() == 0) return FALSE;   // nothing started yet: end as any console program
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            tellOnStandardError(L"vurazavur.com: Ctrl+C běh nepřeruší: " + startedProgram() +
                                L" pracuje až do svého konce (přerušená reinstalace by nechala databázi napůl "
                                L"změněnou); čeká se na něj.");
            return TRUE;
        case CTRL_LOGOFF_EVENT: return TRUE;
        default:
            tellOnStandardError(std::wstring(L"vurazavur.com končí (") +
                                (event == CTRL_SHUTDOWN_EVENT ? L"Windows se vypínají" : L"konzole se zavírá") +
                                L"), " + startedProgram() +
                                L" na něj nečeká; jak skončil, řeknou vurazavur-run.json a log vedle něj.");
            return FALSE;
    }
}

// A standard handle of this program, made inheritable for the started one; none when Windows
// does not let it be inherited (the program then writes to this program's console by itself).
HANDLE passedOn(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    return SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) ? handle : nullptr;
}

}  // namespace

int main() {
    DWORD error = 0;
    const std::wstring program = besideThisProgram(L"vurazavur.exe", error);
    if (program.empty()) {
        tellOnStandardError(L"vurazavur.com: nelze zjistit složku, ve které leží: " + windowsErrorText(error));
        return ExitProgramNotRun;
    }
    std::wstring commandLine = L"\"" + program + L"\"" + argumentsAfterProgramName(GetCommandLineW());

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = passedOn(STD_INPUT_HANDLE);
    startup.hStdOutput = passedOn(STD_OUTPUT_HANDLE);
    startup.hStdError = passedOn(STD_ERROR_HANDLE);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    PROCESS_INFORMATION started{};
    // The program by its full path (no search of the current folder or PATH), in this program's
    // current folder and environment (VURAZAVUR_HESLO reaches it).
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
        error = GetLastError();
        std::wstring reason = L"vurazavur.com: nelze spustit " + program + L": " + windowsErrorText(error);
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            reason += L" vurazavur.com spouští jen vurazavur.exe ze své vlastní složky.";
        tellOnStandardError(reason);
        return ExitProgramNotRun;
    }
    startedProcessId = started.dwProcessId;
    CloseHandle(started.hThread);

    DWORD status = 0;
    if (WaitForSingleObject(started.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(started.hProcess, &status)) {
        tellOnStandardError(L"vurazavur.com: nelze zjistit, jak skončil " + startedProgram() + L": " +
                            windowsErrorText(GetLastError()));
        return ExitProgramNotRun;
    }
    CloseHandle(started.hProcess);
    return static_cast<int>(status);
}
