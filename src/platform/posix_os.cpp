/*
 * Answers the Os questions on Linux and other POSIX systems from uname, getifaddrs, /proc/cpuinfo
 * and os-release, and starts programs through posix_spawn. The process starters all end in the
 * file-local spawn, which gives the child its own session and input from /dev/null. spawn then
 * either waits for the exit status or leaves a detached thread to reap the child. startProcess and
 * shellExecute make a named program absolute with resolvedProgram first, while a bare first word
 * of a command line is looked up on PATH. The Windows-only questions are answered inline in the
 * header with empty results.
 */
#include "platform/posix_os.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/command_line.h"
#include "platform/odbc_drivers.h"
#include "platform/platform_os.h"

// The current environment, handed unchanged to every spawned child so that it inherits our
// variables.
extern char** environ;

namespace vz {
namespace {

// The hardware name from uname, e.g. "x86_64", "aarch64" or "i686"; empty when uname fails, which
// makes the checks below answer not-64-bit or Other.
std::string machine() {
    utsname u{};
    if (uname(&u) != 0) return {};
    return u.machine;
}

// Any name containing "64" counts, so x86_64, aarch64, ppc64le and ia64 pass; s390x is a 64-bit
// name without it. "i686" and "armv7l" fail.
bool is64BitMachine(const std::string& m) {
    return m.find("64") != std::string::npos || m == "s390x";
}

// Turns a waitpid status into a shell-style exit code: a normal exit gives its own code, a death
// by signal gives 128 plus the signal number (SIGKILL, 9, gives 137), anything else -1.
int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Started like a program of its own console: its own session, no input from ours, no other
// descriptor of this process handed over, its working folder when one is given.
Os::ProcessResult spawn(const std::string& program, const std::vector<std::string>& argv,
                        const std::string& workingFolder, bool wait) {
    Os::ProcessResult result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdin is reopened on /dev/null, so the child cannot read from or compete for our terminal
    // input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Closes every descriptor above stderr in the child so that our open files and sockets do not
    // leak into it; this call exists only from glibc 2.34 on.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    // The child changes into the working folder before exec; an empty folder keeps ours.
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // The child starts with no blocked signals, whatever mask the calling thread has, since an
    // exec'd program otherwise inherits that mask.
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
    // A new session detaches the child from our controlling terminal, so hangups and job-control
    // signals for our session do not reach it.
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<char*> args;
    // The pointers point into argv's strings, which outlive the spawn call; the null entry ends
    // the list, as exec requires.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // A named file is taken as a path; a bare name is looked up like a command.
    const int rc = program.find('/') != std::string::npos
                       ? posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), environ)
                       : posix_spawnp(&pid, program.c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno, e.g. ENOENT for a missing
    // program, and that number becomes both the code and the system text.
    if (rc != 0) {
        result.errorCode = static_cast<unsigned long>(rc);
        result.errorText = std::system_category().message(rc);
        return result;
    }
    result.started = true;
    result.processId = static_cast<std::uint64_t>(pid);
    if (wait) {
        int status = 0;
        // waitpid is retried only when a signal interrupts it.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.exitCode = exitCodeOf(status);
    } else {
        // Nobody waits for it here; reap it when it ends so that it leaves no zombie.
        std::thread([pid] {
            // The thread holds only a copy of the pid, so it can outlive this call.
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return result;
}

// The result for a process that was never started, carrying an errno value and the system's text
// for it.
Os::ProcessResult notStarted(int code) {
    Os::ProcessResult result;
    result.errorCode = static_cast<unsigned long>(code);
    result.errorText = std::system_category().message(code);
    return result;
}

// A program file named on its own is resolved against our folder (not looked up on the path,
// and not changed by the working folder of the new process).
std::string resolvedProgram(const std::string& program) {
    std::error_code ec;
    // The current folder is put in front, e.g. "tools/run" started from /opt/app becomes
    // "/opt/app/tools/run"; if that fails, the name is used as given.
    const auto absolute = std::filesystem::absolute(program, ec);
    return ec ? program : absolute.string();
}

// The distribution's own name of itself (PRETTY_NAME of os-release, its quotes removed).
std::string distributionName() {
    // /etc is read before /usr/lib, and the first non-empty PRETTY_NAME wins; a missing file just
    // yields no lines.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream release(file);
        std::string line;
        while (std::getline(release, line)) {
            if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
            // 12 is the length of "PRETTY_NAME="; e.g. PRETTY_NAME="Example Linux 1.0" gives
            // Example Linux 1.0 once the matching pair of quotes is stripped.
            std::string value = line.substr(12);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            if (!value.empty()) return value;
        }
    }
    return {};
}

}  // namespace

// nullopt for an unset variable and an empty string for one set to empty, so callers can tell the
// two apart.
std::optional<std::string> PosixOs::environmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::string PosixOs::computerName() {
    char name[256] = {};
    // One byte less than the buffer is passed, so the zeroed last byte always ends the string,
    // even for a truncated name.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string PosixOs::localIPv4() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string found;
    // Takes the first IPv4 address in list order on an interface that is up and not loopback, and
    // stops once one is found; empty when there is none.
    for (const ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        if ((a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) found = text;
    }
    // Freed on every path after a successful getifaddrs, including when an address was found.
    freeifaddrs(list);
    return found;
}

bool PosixOs::processorIs64Bit() {
    if (is64BitMachine(machine())) return true;
    // A 32-bit system on a 64-bit x86 processor: the processor says so with the "lm" flag.
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // Only the first "flags" line is examined (the break below); without any "flags" line the
        // answer is false.
        if (line.rfind("flags", 0) != 0) continue;
        // The flag names follow the colon; with no colon, find gives npos, npos + 1 wraps to 0,
        // and the whole line is read.
        std::istringstream words(line.substr(line.find(':') + 1));
        std::string flag;
        while (words >> flag)
            if (flag == "lm") return true;
        break;
    }
    return false;
}

// The kernel's machine name stands for the system's width: an i686 kernel on a 64-bit processor
// answers false here while processorIs64Bit answers true.
bool PosixOs::osIs64Bit() { return is64BitMachine(machine()); }

Os::Architecture PosixOs::nativeArchitecture() {
    const std::string m = machine();
    if (m == "x86_64" || m == "amd64") return Architecture::X64;
    // Matches i386, i486, i586 and i686: four letters, an 'i' first and "86" last.
    if (m.size() == 4 && m[0] == 'i' && m.substr(2) == "86") return Architecture::X86;
    if (m == "aarch64" || m == "arm64") return Architecture::Arm64;
    // Checked after the exact aarch64 and arm64 names, so only 32-bit names such as armv7l fall to
    // Arm.
    if (m.rfind("arm", 0) == 0) return Architecture::Arm;
    if (m == "ia64") return Architecture::Itanium;
    return Architecture::Other;
}

Os::WindowsVersion PosixOs::windowsVersion() {
    WindowsVersion v;
    utsname u{};
    if (uname(&u) != 0) return v;
    v.name = distributionName();
    // Without an os-release name, the kernel's name and release stand in, e.g. "Linux 6.1.0".
    if (v.name.empty()) v.name = std::string(u.sysname) + " " + u.release;
    // The numbers come from the kernel release, not the distribution: "6.1.0-13" gives 6, 1 and 0;
    // fields sscanf cannot read keep their starting values.
    std::sscanf(u.release, "%d.%d.%d", &v.major, &v.minor, &v.build);
    return v;
}

Os::ProcessResult PosixOs::startProcess(const std::string& program, const std::string& commandLine,
                                        const std::string& workingFolder, bool wait) {
    std::vector<std::string> argv = splitCommandLine(commandLine);
    // With no program, the first word of the command line is both the file to run and argv[0],
    // looked up on PATH when it has no slash.
    if (program.empty()) {
        // No program and an empty command line are reported as ENOENT, like a missing file.
        if (argv.empty()) return notStarted(ENOENT);
        return spawn(argv.front(), argv, workingFolder, wait);
    }
    // The named program is put in front as argv[0] and is started by its absolute path: program
    // "setup" with line "-q x" runs /current/folder/setup with argv {"setup", "-q", "x"}.
    argv.insert(argv.begin(), program);
    return spawn(resolvedProgram(program), argv, workingFolder, wait);
}

Os::ProcessResult PosixOs::startProcessArgs(const std::string& program, const std::vector<std::string>& arguments,
                                            bool wait) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Arguments are passed one by one, never through a shell; the program is looked up on PATH
    // unless it contains a slash, and the child keeps our working folder.
    return spawn(program, argv, {}, wait);
}

Os::ProcessResult PosixOs::shellExecute(const ShellExecuteRequest& request) {
    // No elevation here ("runas" runs as we are) and no windows to hide. A program is started
    // with its parameters; a document is handed to the desktop's opener.
    const std::string file = resolvedProgram(request.file);
    // A file we may execute that is not a folder is run directly, with its parameters split like a
    // command line; anything else, a folder or a missing file included, goes to xdg-open.
    if (access(file.c_str(), X_OK) == 0 && !std::filesystem::is_directory(file)) {
        std::vector<std::string> argv = splitCommandLine(request.parameters);
        argv.insert(argv.begin(), file);
        return spawn(file, argv, request.directory, request.wait);
    }
    // xdg-open gets the absolute path, because the request's directory becomes its working folder
    // and would change what a relative name means.
    return spawn("xdg-open", {"xdg-open", file}, request.directory, request.wait);
}

// Not waited for: true means that xdg-open was launched, not that the link was opened.
bool PosixOs::openUrl(const std::string& url) { return spawn("xdg-open", {"xdg-open", url}, {}, false).started; }

std::vector<std::string> PosixOs::installedDatabaseDrivers() { return listOdbcDrivers(); }

// The POSIX build's factory; the Windows build defines the same function in windows_os.cpp.
std::unique_ptr<Os> createPlatformOs() { return std::make_unique<PosixOs>(); }

}  // namespace vz
