#include "support/log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>

#include "support/clock.h"
#include "support/file_utils.h"
#include "support/ini.h"
#include "support/log_encoding.h"
#include "support/settings.h"
#include "support/ui_port.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/new_private_file.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vz {
namespace fs = std::filesystem;

namespace {

fs::path withSuffix(const fs::path& executable, const std::string& suffix) {
    fs::path p = executable;
    p.replace_extension();
    return p += pathFromUtf8(suffix);
}

// Opens, appends one line and closes again: the file is never held between lines.
bool appendLine(const fs::path& file, const std::string& bytes) {
#ifdef _WIN32
    std::error_code missing;
    if (!fs::exists(file, missing)) {
        // The log names databases and servers: a new file is for its owner only. Another
        // writer that created it meanwhile is fine: the line is appended to that one.
        NewPrivateFile created(file);
        if (created.isOpen()) created.close();
    }
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) return false;
    out << bytes;
    out.close();
    return static_cast<bool>(out);
#else
    // The log names databases and servers: a new file is for its owner only, whatever the umask.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    const bool closed = ::close(fd) == 0;
    return written == static_cast<ssize_t>(bytes.size()) && closed;
#endif
}

// Secrets shorter than this would mask the middle of ordinary words: they are masked where
// they stand alone, between characters that are no letters or digits.
constexpr std::size_t kSecretMaskedInsideWords = 3;

bool isWordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

bool standsAlone(const std::string& text, std::size_t pos, std::size_t size) {
    return (pos == 0 || !isWordByte(text[pos - 1])) && (pos + size == text.size() || !isWordByte(text[pos + size]));
}

}  // namespace

Log::Log(fs::path executable, const Settings* settings)
    : executable_(std::move(executable)), settings_(settings), mainFolder_(executable_.parent_path()) {
    setIniProblemReporter(this, [this](const std::string& problem) { line(problem); });
}

Log::~Log() { clearIniProblemReporter(this); }

fs::path Log::currentLogPath() const { return withSuffix(executable_, "A.log"); }
fs::path Log::cumulativeLogPath() const { return withSuffix(executable_, ".log"); }
fs::path Log::mainLogPath() const { return mainFolder_ / "vurazavurA.log"; }

std::string Log::composeLine(const std::string& text) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::tm local = localTime(system_clock::to_time_t(now));
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%d.%d.%04d %02d.%02d.%02d.%03d ", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
    return stamp + text + " ";
}

void Log::addSecret(const std::string& secret) {
    std::lock_guard lock(secretsMutex_);
    if (!secret.empty()) secrets_.insert(secret);
}

std::string Log::masked(const std::string& text) const {
    std::string out = text;
    std::lock_guard lock(secretsMutex_);
    for (const auto& secret : secrets_) {
        const bool aloneOnly = secret.size() < kSecretMaskedInsideWords;
        for (std::size_t pos = out.find(secret); pos != std::string::npos;) {
            if (aloneOnly && !standsAlone(out, pos, secret.size())) {
                pos = out.find(secret, pos + 1);
                continue;
            }
            out.replace(pos, secret.size(), "*****");
            pos = out.find(secret, pos + 5);
        }
    }
    return out;
}

namespace {

// A line break inside an entry is written as CR LF, the line end of the whole log.
std::string withLogLineEnds(const std::string& text) {
    if (text.find_first_of("\r\n") == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Trace arguments are for finding one's way, not for carrying data: a huge value is cut.
constexpr std::size_t kTracedArgumentsLimit = 4096;

std::string cutForTrace(const std::string& text) {
    if (text.size() <= kTracedArgumentsLimit) return text;
    std::size_t cut = kTracedArgumentsLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    return text.substr(0, cut) + "...[zkráceno, celkem " + std::to_string(text.size()) + " bajtů]";
}

}  // namespace

bool Log::append(const fs::path& file, const std::string& text) {
    const std::string line = composeLine(withLogLineEnds(masked(text)));
    std::unique_lock lock(filesMutex_);
    if (appendLine(file, toLogEncoding(line) + "\r\n")) return true;
    const std::string failure =
        "Nelze zapisovat do souboru " + utf8Of(file) + " pravděpodobně je zakázán zápis do souboru";
    if (writeFailure_.empty()) writeFailure_ = failure;
    lock.unlock();
    _DebugWindow(failure);
    _DebugWindow("");
    _DebugWindow("");
    _DebugWindow(line);
    return true;
}

bool Log::traced(LogPriority priority) const {
    return settings_ && priorityText(priority) == settings_->priorita;
}

bool Log::line(const std::string& Zapsat, LogPriority priorita) {
    if (priorita != LogPriority::normal && !traced(priorita)) return true;
    return append(mainLogPath(), Zapsat);
}

bool Log::libraryLine(const std::string& text, LogPriority priority) {
    if (!traced(priority)) return true;
    return rawLine(text);
}

bool Log::rawLine(const std::string& text) { return append(currentLogPath(), text); }

void Log::_ShowError(const std::string& title, const std::string& text) {
    const bool onlyToLog = errorsOnlyToLog();
    // The window logs the box it shows.
    if (!ui_ || onlyToLog) rawLine(title + " " + text);
    if (onlyToLog) return;
    if (ui_)
        ui_->showMessage(masked(title), masked(text), Ui::MessageKind::error);
    else
        std::cerr << masked(title) << ": " << masked(text) << std::endl;
}

void Log::_DebugWindow(const std::string& line) {
    if (ui_)
        ui_->debugLine(masked(line));
    else
        std::cerr << masked(line) << std::endl;
}

void Log::PripojLog() {
    const fs::path current = currentLogPath();
    const fs::path cumulative = cumulativeLogPath();
    std::lock_guard lock(filesMutex_);
    std::error_code ec;
    if (!fs::exists(current, ec)) return;
    try {
        if (fs::exists(cumulative, ec))
            _AppendFile(current, cumulative);
        else
            fs::copy_file(current, cumulative);
    } catch (const std::exception&) {
        // A locked or unwritable cumulative log: the current log stays for the next start.
        return;
    }
    fs::remove(current, ec);
}

void Log::setAsideFullCumulativeLog(int megabytes) {
    const fs::path cumulative = cumulativeLogPath();
    fs::path older = cumulative;
    older += ".1";
    const std::uintmax_t limit = static_cast<std::uintmax_t>(megabytes) * 1024 * 1024;
    std::error_code ec;
    {
        std::lock_guard lock(filesMutex_);
        const std::uintmax_t size = fs::file_size(cumulative, ec);
        if (ec || size < limit) return;
        fs::rename(cumulative, older, ec);
    }
    if (ec)
        rawLine("Log " + utf8Of(cumulative) + " dosáhl " + std::to_string(megabytes) + " MB, ale nelze jej přejmenovat na " +
                utf8Of(older) + ": " + ec.message());
    else
        rawLine("Log " + utf8Of(cumulative) + " dosáhl " + std::to_string(megabytes) + " MB (LOGMAXMB): jeho obsah je nyní v " +
                utf8Of(older));
}

std::string Log::writeFailure() const {
    std::lock_guard lock(filesMutex_);
    return writeFailure_;
}

Log::LogText Log::readCurrentLog() const {
    const fs::path file = currentLogPath();
    LogText result;
    std::lock_guard lock(filesMutex_);
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        const std::error_code ec(errno != 0 ? errno : ENOENT, std::generic_category());
        result.error = "Nelze otevřít soubor \"" + utf8Of(file) + "\". " + ec.message();
        return result;
    }
    result.text = fromLogEncoding(std::string(std::istreambuf_iterator<char>(in), {}));
    result.read = true;
    return result;
}

std::string maskConnectionString(const std::string& connectionString) {
    std::string out = connectionString;
    for (const std::string key : {"Password=", "PWD="}) {
        std::size_t pos = 0;
        while ((pos = out.find(key, pos)) != std::string::npos) {
            const bool atStart = pos == 0 || out[pos - 1] == ';';
            pos += key.size();
            if (!atStart) continue;
            std::size_t end;
            if (pos < out.size() && (out[pos] == '"' || out[pos] == '{' || out[pos] == '\'')) {
                const char close = out[pos] == '{' ? '}' : out[pos];
                end = pos + 1;
                while (end < out.size()) {
                    if (out[end] == close) {
                        if (end + 1 < out.size() && out[end + 1] == close) { end += 2; continue; }
                        ++end;
                        break;
                    }
                    ++end;
                }
            } else {
                end = out.find(';', pos);
                if (end == std::string::npos) end = out.size();
            }
            out.replace(pos, end - pos, "*****");
        }
    }
    return out;
}

Trace::Trace(Log& log, std::string label, const std::string& entryArguments, TraceWriter writer)
    : log_(log), label_(std::move(label)), writer_(writer), uncaught_(std::uncaught_exceptions()) {
    // Masked before the cut, so that no part of a secret is left where the cut falls.
    write("Z " + label_ + (entryArguments.size() > kTracedArgumentsLimit ? cutForTrace(log_.masked(entryArguments))
                                                                          : entryArguments));
}

Trace::~Trace() {
    if (std::uncaught_exceptions() > uncaught_) return;
    try {
        write("K " + label_);
    } catch (...) {
    }
}

void Trace::write(const std::string& line) {
    if (writer_ == TraceWriter::Library)
        log_.libraryLine(line, LogPriority::trace);
    else
        log_.line(line, LogPriority::trace);
}

}  // namespace vz
