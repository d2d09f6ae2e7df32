#pragma once
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "support/scoped_flag.h"

namespace vz {

class Ui;
struct Settings;

// The priority of a log line. Normal lines are the log; trace lines ("9") are written only
// when `Priorita` of the settings' section DEBUG holds their text.
enum class LogPriority { normal, trace };
// The priority's text, as `Priorita` names it.
inline const char* priorityText(LogPriority priority) { return priority == LogPriority::normal ? "0" : "9"; }

// The log: the current log (executable path with "A.log") and the cumulative log (executable
// path with ".log"). Lines are "d.m.yyyy hh.nn.ss.zzz " + text + " " + CR LF, written in the
// log's encoding (log_encoding.h), the file opened and closed for every line. Writers run on the window's
// thread and on the engine thread (workers reach them through the UiCallQueue); the files and
// the secrets are guarded, so the operator may read the log while an operation writes it.
class Log {
public:
    // Trace lines follow `settings`' `Priorita`; without settings none is written.
    explicit Log(std::filesystem::path executable, const Settings* settings = nullptr);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // The window's message boxes and debug window; without it they go to standard error.
    void setUi(Ui* ui) { ui_ = ui; }
    // Folder of the main window's writer `line` (`FTemp`); the executable's folder by default.
    void setMainLogFolder(const std::filesystem::path& folder) { mainFolder_ = folder; }

    // The main window's writer, into the main log: normal lines always, trace lines only when
    // `Priorita` asks for them.
    bool line(const std::string& Zapsat, LogPriority priorita = LogPriority::normal);
    // The support library's writer, into the current log: only when `Priorita` asks for the
    // priority, normal lines included.
    bool libraryLine(const std::string& text, LogPriority priority);
    // The raw writer: every line into the current log, unfiltered.
    bool rawLine(const std::string& text);
    // Error reports go to the log alone (`JenDoLogu`): the operator's choice of the error mode,
    // or an unattended mode. The window's thread sets it while the engine thread reads it.
    void sendErrorsToLogOnly(bool onlyToLog) { errorsToLogOnly_ = onlyToLog; }
    bool errorsGoToLogOnly() const { return errorsToLogOnly_; }
    // Whether an error report goes to the log alone now: the mode, unless a scope shows it anyway.
    bool errorsOnlyToLog() const { return errorsToLogOnly_ && !errorsShownAnyway_; }
    // For a scope, error reports go to the log alone (a listing that may find nothing)...
    [[nodiscard]] ScopedFlag<std::atomic<bool>> errorsToLogOnlyWhile() {
        return ScopedFlag<std::atomic<bool>>(errorsToLogOnly_, true);
    }
    // ...or the operator must read them whatever the mode says (the run lock's check).
    [[nodiscard]] ScopedFlag<std::atomic<bool>> errorsShownWhile() {
        return ScopedFlag<std::atomic<bool>>(errorsShownAnyway_, true);
    }

    // A modal error message unless `errorsOnlyToLog` (the window logs it), else the log line
    // title + " " + text.
    void _ShowError(const std::string& title, const std::string& text);
    // One line into the debug window (created and shown on first use).
    void _DebugWindow(const std::string& line);
    // Folds the current log into the cumulative log. When the fold fails the current log stays
    // in place for the next start to fold, and the caller goes on.
    void PripojLog();
    // Sets the cumulative log aside as its name + ".1" (replacing an older one) when it has
    // reached `megabytes`, so that it stays bounded; said in the current log. A start calls it
    // before it folds.
    void setAsideFullCumulativeLog(int megabytes);

    // The first line that could not be written, as the debug window told it; empty while every
    // line was written.
    std::string writeFailure() const;

    // The current log as the viewer shows it; on failure `error` holds the platform's file error.
    struct LogText {
        bool read = false;
        std::string text;
        std::string error;
    };
    LogText readCurrentLog() const;

    std::filesystem::path currentLogPath() const;
    std::filesystem::path cumulativeLogPath() const;
    std::filesystem::path mainLogPath() const;

    // A secret (the password) that no line may show, whatever its length: every occurrence is
    // written as "*****" (one of one or two characters where it stands alone, not inside a word).
    void addSecret(const std::string& secret);
    std::string masked(const std::string& text) const;

    // The time-stamped line as written (without the line end).
    static std::string composeLine(const std::string& text);

private:
    bool append(const std::filesystem::path& file, const std::string& text);

    bool traced(LogPriority priority) const;

    std::atomic<bool> errorsToLogOnly_{false};
    std::atomic<bool> errorsShownAnyway_{false};
    std::filesystem::path executable_;
    const Settings* settings_;
    std::filesystem::path mainFolder_;
    Ui* ui_ = nullptr;
    // Longest first: a secret that holds another one is masked whole, not around the shorter.
    struct LongerFirst {
        bool operator()(const std::string& a, const std::string& b) const {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        }
    };
    std::set<std::string, LongerFirst> secrets_;
    std::string writeFailure_;
    mutable std::mutex secretsMutex_;
    mutable std::recursive_mutex filesMutex_;
};

// Replaces the value of "Password=" (and "PWD=") in a connection string by "*****".
std::string maskConnectionString(const std::string& connectionString);

// Which writer a trace goes through: the main window's `line` (methods of the window) or the
// support library's `libraryLine` (its routines, "Z funkce KW_Lib._DeleteFile").
enum class TraceWriter { MainWindow, Library };

// Entry and exit lines of a method ("Z " + label / "K " + label, priority "9"). The exit line
// is written when the scope ends normally, not while an exception unwinds it.
class Trace {
public:
    Trace(Log& log, std::string label, const std::string& entryArguments = {},
          TraceWriter writer = TraceWriter::MainWindow);
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

private:
    void write(const std::string& line);

    Log& log_;
    std::string label_;
    TraceWriter writer_;
    int uncaught_;
};

}  // namespace vz
