// The INI library converts its text with ICU here and with the system's own functions on
// Windows. Debian's header keeps the template bodies behind SI_IMPLEMENTATION; on Linux its
// library holds them, in the Windows build this file compiles them.
#ifdef _WIN32
#define SI_CONVERT_WIN32
#define SI_IMPLEMENTATION
#else
#define SI_CONVERT_ICU
#endif
#include "support/ini.h"

#include <SimpleIni.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/atomic_file.h"
#include "support/file_utils.h"
#include "support/ini_text.h"
#include "support/text_utils.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

// The log consults `Priorita` for every trace line, so parsed files are cached and parsed
// again only when the file's time stamp or size changes. File systems stamp with a coarse
// clock, so a file read within moments of its last change could change again unseen with the
// same stamp and size: such a reading is not trusted and the file is parsed again next time.
constexpr auto racyWindow = std::chrono::seconds(2);

// What tells a changed file: existence, size and time stamp, taken with one system call where
// the platform allows, as this runs for every trace line.
struct FileStamp {
    bool exists = false;
    std::uintmax_t size = 0;
    fs::file_time_type written{};
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
#ifdef _WIN32
    std::error_code ec;
    const fs::path file = pathFromUtf8(path);
    stamp.exists = fs::is_regular_file(file, ec);
    if (stamp.exists) {
        stamp.written = fs::last_write_time(file, ec);
        stamp.size = fs::file_size(file, ec);
    }
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::uintmax_t>(st.st_size);
    const auto sinceEpoch = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    stamp.written = fs::file_time_type::clock::from_sys(
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch)));
#endif
    return stamp;
}

struct CachedIni {
    FileStamp stamp;
    fs::file_time_type loadedAt{};
    std::unique_ptr<CSimpleIniA> ini;
    // A file's problems are reported once for each version of it, not at every reading.
    FileStamp reportedStamp;
    std::vector<std::string> problems;
};

std::mutex cacheMutex;
std::map<std::string, CachedIni> cache;

std::mutex reporterMutex;
const void* reporterOwner = nullptr;
std::function<void(const std::string&)> reporter;

std::string readBytes(const std::string& path) {
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

const CSimpleIniA* loaded(const std::string& path, CachedIni& entry) {
    const FileStamp stamp = stampOf(path);
    if (entry.ini && entry.stamp == stamp && (!stamp.exists || entry.loadedAt - stamp.written > racyWindow))
        return entry.ini.get();
    entry.loadedAt = fs::file_time_type::clock::now();
    // Multi-key, so that a key written twice reads as its first line, the one `_WriteIni` edits.
    entry.ini = std::make_unique<CSimpleIniA>(true, true, true);
    if (stamp.exists) {
        IniText content = decodeIniFile(readBytes(path));
        const std::string text = parsableIniText(content.text, content.problems);
        entry.ini->LoadData(text.data(), text.size());
        if (!content.problems.empty() && !(entry.reportedStamp == stamp)) {
            entry.reportedStamp = stamp;
            for (auto& problem : content.problems) entry.problems.push_back("Soubor " + path + ": " + problem);
        }
    }
    entry.stamp = stamp;
    return entry.ini.get();
}

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Line-level edit, so comments, order, spacing and line ends of the rest stay untouched.
std::string withValue(const std::string& content, const std::string& section,
                      const std::string& key, const std::string& value) {
    std::vector<std::string> lines;
    {
        std::string line;
        std::istringstream in(content);
        while (std::getline(in, line)) lines.push_back(line);
    }
    const bool crlf = content.find("\r\n") != std::string::npos;
    const std::string eol = crlf ? "\r\n" : "\n";
    const bool endsWithLineEnd = content.empty() || content.back() == '\n';
    for (auto& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();

    const std::string wantedSection = lowerAscii(section);
    const std::string wantedKey = lowerAscii(key);
    bool inSection = false;
    int sectionEnd = -1;  // index after the last non-empty line of the section
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string t = trim(lines[i]);
        if (i == 0 && t.rfind("\xEF\xBB\xBF", 0) == 0) t = trim(t.substr(3));
        if (!t.empty() && t.front() == '[') {
            const auto close = t.find(']');
            if (close == std::string::npos) continue;  // not a section name; the reader skips it too
            if (inSection) break;
            inSection = close != std::string::npos && lowerAscii(trim(t.substr(1, close - 1))) == wantedSection;
            if (inSection) sectionEnd = static_cast<int>(i) + 1;
            continue;
        }
        if (!inSection) continue;
        if (!t.empty()) sectionEnd = static_cast<int>(i) + 1;
        if (t.empty() || t.front() == ';' || t.front() == '#') continue;
        const auto eq = lines[i].find('=');
        if (eq == std::string::npos) continue;
        if (lowerAscii(trim(lines[i].substr(0, eq))) != wantedKey) continue;
        // Keep the key as written and any blank after the equals sign.
        std::size_t valueStart = eq + 1;
        while (valueStart < lines[i].size() && lines[i][valueStart] == ' ') ++valueStart;
        lines[i] = lines[i].substr(0, valueStart) + value;
        sectionEnd = -2;
        break;
    }
    if (sectionEnd == -1) {
        if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
        lines.push_back("[" + section + "]");
        lines.push_back(key + "=" + value);
    } else if (sectionEnd >= 0) {
        lines.insert(lines.begin() + sectionEnd, key + "=" + value);
    }
    std::string out;
    for (const auto& l : lines) out += l + eol;
    if (!endsWithLineEnd && sectionEnd == -2) out.resize(out.size() - eol.size());
    return out;
}

// The file a write replaces: a link in the configuration's place (one configuration shared by
// several folders) is followed to its file, as replacing the link would part them unseen. A link
// that leads nowhere is refused.
fs::path fileWrittenFor(const std::string& path) {
    const fs::path file = pathFromUtf8(path);
    std::error_code ec;
    if (!fs::is_symlink(file, ec)) return file;
    fs::path real = fs::canonical(file, ec);
    if (ec) throw std::system_error(ec, "Soubor " + path + " je odkaz na soubor, který nelze najít; nastavení nelze uložit");
    return real;
}

bool listened() {
    std::lock_guard lock(reporterMutex);
    return static_cast<bool>(reporter);
}

void report(std::vector<std::string> problems) {
    if (problems.empty()) return;
    std::function<void(const std::string&)> to;
    {
        std::lock_guard lock(reporterMutex);
        to = reporter;
    }
    if (!to) return;
    for (const auto& problem : problems) to(problem);
}

}  // namespace

void setIniProblemReporter(const void* owner, std::function<void(const std::string&)> to) {
    {
        std::lock_guard lock(reporterMutex);
        reporterOwner = owner;
        reporter = std::move(to);
    }
    // What was read before anybody listened (the settings are read before the log exists).
    std::vector<std::string> pending;
    {
        std::lock_guard lock(cacheMutex);
        for (auto& [path, entry] : cache) {
            pending.insert(pending.end(), entry.problems.begin(), entry.problems.end());
            entry.problems.clear();
        }
    }
    report(std::move(pending));
}

void clearIniProblemReporter(const void* owner) {
    std::lock_guard lock(reporterMutex);
    if (reporterOwner != owner) return;
    reporterOwner = nullptr;
    reporter = nullptr;
}

std::string _ReadIni(const std::string& section, const std::string& key, const std::string& file) {
    const std::string& path = file;
    std::string result;
    std::vector<std::string> problems;
    {
        std::lock_guard lock(cacheMutex);
        CachedIni& entry = cache[path];
        const CSimpleIniA* ini = loaded(path, entry);
        const char* value = ini->GetValue(section.c_str(), key.c_str(), nullptr);
        if (value) result = value;
        // Kept for the reporter that registers later when nobody listens yet.
        if (listened()) problems.swap(entry.problems);
    }
    // Outside the cache's lock: the report goes to the log, which reads the configuration itself.
    report(std::move(problems));
    return result;
}

bool _WriteIni(const std::string& section, const std::string& key, const std::string& value,
               const std::string& file) {
    if (_ReadIni(section, key, file) == value) return true;
    const std::string& path = file;
    const IniText content = decodeIniFile(readBytes(path));
    // The whole file is replaced at once: a full disk or a crash leaves the old one in place.
    replaceFileContent(fileWrittenFor(path), encodeIniFile(withValue(content.text, section, key, value), content));
    std::lock_guard lock(cacheMutex);
    cache.erase(path);
    return true;
}

}  // namespace vz
