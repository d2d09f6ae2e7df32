#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fakes/temp_dir.h"
#include "platform/command_line.h"
#include "platform/windows_os.h"
#include "support/ansi_code_page.h"
#include "support/file_utils.h"

namespace vz {
namespace {
namespace fs = std::filesystem;

// The helper programs are built beside the test program.
fs::path besideTests(const std::string& name) {
    wchar_t self[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    return fs::path(self).parent_path() / name;
}

// What write_arguments recorded: its current folder first, then its arguments.
std::vector<std::string> recorded(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string content(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> fields;
    for (std::size_t start = 0, end; (end = content.find('\0', start)) != std::string::npos; start = end + 1)
        fields.push_back(content.substr(start, end - start));
    return fields;
}

std::vector<std::string> argumentsIn(const fs::path& file) {
    auto fields = recorded(file);
    if (!fields.empty()) fields.erase(fields.begin());
    return fields;
}

// Arguments that the quoting between the program and the started one must carry unchanged.
const std::vector<std::string> kHardArguments{
    "plain",
    "two words",
    "",
    "say \"hi\"",
    "\"",
    "C:\\Program Files\\ZEMO\\",   // a trailing backslash right before the closing quote
    "C:\\data\\",                   // the same without a blank, so unquoted
    "a\\\\\"b",                     // backslashes before a quote inside the argument
    "\\\\server\\share",
    "tab\there",
    "  leading and trailing  ",
    "Ukončete \"ZEMO\" prosím – Žluťoučký kůň",
};

// One command line: the first word as it is, then the arguments, each quoted.
std::string commandLine(const std::string& first, const std::vector<std::string>& arguments) {
    std::string line = first;
    for (const auto& a : arguments) line.append(" ").append(quoteArgument(a));
    return line;
}

class WindowsOsProcesses : public testing::Test {
protected:
    // A copy of the helper under a folder with blanks and diacritics, as installers often sit.
    void SetUp() override {
        fs::create_directories(dir / "Program Žluť");
        fs::copy_file(besideTests("write_arguments.exe"), program);
        fs::create_directories(folder);
    }
    // The console of a program started in a console of its own lets go of the program's working
    // folder a moment after the program has ended (Wine's console server does).
    void TearDown() override {
        std::error_code ec;
        for (int attempt = 0; attempt < 100 && fs::remove_all(folder, ec) == static_cast<std::uintmax_t>(-1);
             ++attempt)
            Sleep(100);
    }

    test::TempDir dir;
    const fs::path program = dir / "Program Žluť" / "write_arguments.exe";
    const fs::path folder = dir / "pracovní složka";   // a working folder
    WindowsOs os;
};

TEST_F(WindowsOsProcesses, SeparateArgumentsArriveExactly) {
    const fs::path output = dir / "argumenty č.txt";
    std::vector<std::string> arguments{utf8Of(output)};
    arguments.insert(arguments.end(), kHardArguments.begin(), kHardArguments.end());

    const auto r = os.startProcessArgs(utf8Of(program), arguments, true);
    ASSERT_TRUE(r.started) << r.errorText;
    EXPECT_NE(r.processId, 0u);
    EXPECT_EQ(r.exitCode, static_cast<int>(kHardArguments.size()));
    EXPECT_EQ(argumentsIn(output), kHardArguments);
}

TEST_F(WindowsOsProcesses, ACommandLineStartsInTheWorkingFolder) {
    const std::string line = commandLine("arguments.txt", kHardArguments);   // lands in the working folder

    const auto named = os.startProcess(utf8Of(program), line, utf8Of(folder), true);
    ASSERT_TRUE(named.started) << named.errorText;
    EXPECT_EQ(named.exitCode, static_cast<int>(kHardArguments.size()));
    const auto fields = recorded(folder / "arguments.txt");
    ASSERT_FALSE(fields.empty());
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(fields.front()), folder)) << fields.front();
    EXPECT_EQ(argumentsIn(folder / "arguments.txt"), kHardArguments);

    // Without a program name the command line's first word names it.
    fs::remove(folder / "arguments.txt");
    const auto unnamed = os.startProcess("", quoteArgument(utf8Of(program)) + " " + line, utf8Of(folder), true);
    ASSERT_TRUE(unnamed.started) << unnamed.errorText;
    EXPECT_EQ(argumentsIn(folder / "arguments.txt"), kHardArguments);
}

TEST_F(WindowsOsProcesses, WithoutWaitingTheProgramRunsOnItsOwn) {
    const fs::path output = dir / "later.txt";
    const auto r = os.startProcess(utf8Of(program), quoteArgument(utf8Of(output)) + " x", {}, false);
    ASSERT_TRUE(r.started) << r.errorText;
    EXPECT_NE(r.processId, 0u);
    // The record is complete once it holds the folder and the one argument.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (recorded(output).size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(argumentsIn(output), std::vector<std::string>{"x"});
}

TEST_F(WindowsOsProcesses, TheShellStartsAProgramWithParametersAndFolder) {
    Os::ShellExecuteRequest request;
    request.file = utf8Of(program);
    request.parameters = commandLine("arguments.txt", kHardArguments);
    request.directory = utf8Of(folder);
    request.hidden = true;
    request.wait = true;

    const auto r = os.shellExecute(request);
    ASSERT_TRUE(r.started) << r.errorText;
    EXPECT_EQ(r.exitCode, static_cast<int>(kHardArguments.size()));
    EXPECT_EQ(argumentsIn(folder / "arguments.txt"), kHardArguments);
}

TEST_F(WindowsOsProcesses, AFailedStartCarriesTheSystemsCodeAndText) {
    const std::string missing = utf8Of(dir / "setup.exe");
    const std::string inMissingFolder = utf8Of(dir / "chybí" / "setup.exe");
    struct Case {
        const char* what;
        Os::ProcessResult result;
        DWORD code;
    };
    const Case cases[] = {
        {"missing program", os.startProcess(missing, "/q", {}, true), ERROR_FILE_NOT_FOUND},
        {"missing program in the line", os.startProcess("", quoteArgument(missing) + " /q", {}, true),
         ERROR_FILE_NOT_FOUND},
        {"program in a missing folder", os.startProcess(inMissingFolder, "/q", {}, true), ERROR_PATH_NOT_FOUND},
        {"missing working folder", os.startProcess(utf8Of(program), "x", utf8Of(dir / "chybí"), true),
         ERROR_DIRECTORY},
        {"missing program by name", os.startProcessArgs("vurazavur-no-such-program", {"x"}, true),
         ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.result.started);
        EXPECT_EQ(c.result.errorCode, c.code);
        // The operator reads it in the error box: text, whole, without the system's line end.
        const std::string& text = c.result.errorText;
        EXPECT_TRUE(isUtf8(text)) << text;
        EXPECT_TRUE(!text.empty() && text.back() != '\n' && text.back() != '\r' && text.back() != ' ') << text;
    }
}

TEST_F(WindowsOsProcesses, ANetworkMessageStartsTheSystemsNet) {
    EXPECT_TRUE(os.sendNetworkMessage("PC01", "Ukončete \"ZEMO\" prosím"));
}

// ---------------------------------------------------------------- registry

// A key of the test's own below Software, in one view of the registry; volatile, and removed
// at the end, so that nothing of it outlives the test.
class ScratchKey {
public:
    // By default in the view the program reads, wherever Windows keeps that view apart.
    ScratchKey(HKEY root, const std::string& name, REGSAM view = KEY_WOW64_32KEY)
        : root_(root), path_("Software\\vurazavur-test-" + name + "-" + std::to_string(GetCurrentProcessId())),
          view_(view) {
        status_ = RegCreateKeyExW(root_, wide(path_).c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS | view_, nullptr, &key_, nullptr);
    }
    ~ScratchKey() {
        if (!key_) return;
        RegCloseKey(key_);
        RegDeleteKeyExW(root_, wide(path_).c_str(), view_, 0);
    }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    LONG status() const { return status_; }
    const std::string& path() const { return path_; }

    void set(const std::string& name, DWORD type, const void* data, DWORD size) const {
        ASSERT_EQ(RegSetValueExW(key_, wide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }
    // With its terminating NUL, as Windows stores text values.
    void setText(const std::string& name, const std::string& text, DWORD type = REG_SZ) const {
        const std::wstring w = wide(text);
        set(name, type, w.c_str(), static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
    }
    void setNumber(const std::string& name, DWORD value) const { set(name, REG_DWORD, &value, sizeof value); }

    // Whether the key opens in the given view, by Windows itself.
    bool existsIn(REGSAM view) const {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(root_, wide(path_).c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return false;
        RegCloseKey(opened);
        return true;
    }

    static std::wstring wide(const std::string& text) { return pathFromUtf8(text).wstring(); }

private:
    HKEY root_;
    std::string path_;
    REGSAM view_;
    HKEY key_ = nullptr;
    LONG status_ = ERROR_SUCCESS;
};

TEST(WindowsOsRegistry, ReadsTheViewA32BitProgramHas) {
    // Windows keeps two views of HKLM\Software for 64-bit and 32-bit programs; the program reads
    // the 32-bit one, where the 32-bit installers it looks for record themselves.
    ScratchKey both64(HKEY_LOCAL_MACHINE, "both", KEY_WOW64_64KEY);
    ScratchKey both32(HKEY_LOCAL_MACHINE, "both", KEY_WOW64_32KEY);
    ScratchKey only64(HKEY_LOCAL_MACHINE, "only64", KEY_WOW64_64KEY);
    ScratchKey only32(HKEY_LOCAL_MACHINE, "only32", KEY_WOW64_32KEY);
    if (both64.status() == ERROR_ACCESS_DENIED) GTEST_SKIP() << "HKEY_LOCAL_MACHINE needs an elevated test run";
    for (const ScratchKey* key : {&both64, &both32, &only64, &only32}) ASSERT_EQ(key->status(), ERROR_SUCCESS);
    both64.setText("Bits", "64");
    both32.setText("Bits", "32");
    only64.setText("Bits", "64");
    only64.setNumber("Number", 64);
    only32.setNumber("Number", 32);
    // The system keeps them apart, or this test shows nothing.
    ASSERT_TRUE(only64.existsIn(KEY_WOW64_64KEY) && !only64.existsIn(KEY_WOW64_32KEY));
    ASSERT_TRUE(only32.existsIn(KEY_WOW64_32KEY) && !only32.existsIn(KEY_WOW64_64KEY));

    WindowsOs os;
    EXPECT_EQ(os.regReadString("HKEY_LOCAL_MACHINE", both32.path(), "Bits"), std::string("32"));
    EXPECT_TRUE(os.regKeyExists("HKEY_LOCAL_MACHINE", only32.path()));
    EXPECT_EQ(os.regReadNumber("HKEY_LOCAL_MACHINE", only32.path(), "Number"), 32u);
    EXPECT_FALSE(os.regKeyExists("HKEY_LOCAL_MACHINE", only64.path()));
    EXPECT_EQ(os.regReadString("HKEY_LOCAL_MACHINE", only64.path(), "Bits"), std::nullopt);
    EXPECT_EQ(os.regReadNumber("HKEY_LOCAL_MACHINE", only64.path(), "Number"), std::nullopt);
}

TEST(WindowsOsRegistry, KnowsTheHivesByShortAndLongName) {
    ScratchKey machine(HKEY_LOCAL_MACHINE, "machine");
    ScratchKey user(HKEY_CURRENT_USER, "user");
    ScratchKey config(HKEY_CURRENT_CONFIG, "config");
    if (machine.status() == ERROR_ACCESS_DENIED) GTEST_SKIP() << "HKEY_LOCAL_MACHINE needs an elevated test run";
    ASSERT_EQ(machine.status(), ERROR_SUCCESS);
    ASSERT_EQ(user.status(), ERROR_SUCCESS);
    ASSERT_EQ(config.status(), ERROR_SUCCESS);

    // Each key lives in its hive only, so a name taken for another hive does not find it.
    struct Case {
        const char* shortName;
        const char* longName;
        std::string key;
    };
    const Case cases[] = {
        {"HKLM", "HKEY_LOCAL_MACHINE", machine.path()},
        {"HKCU", "HKEY_CURRENT_USER", user.path()},
        {"HKCR", "HKEY_CLASSES_ROOT", "CLSID"},
        {"HKU", "HKEY_USERS", ".DEFAULT"},
        {"HKCC", "HKEY_CURRENT_CONFIG", config.path()},
    };
    WindowsOs os;
    for (const auto& c : cases) {
        for (const auto& other : cases) {
            const bool own = &c == &other;
            EXPECT_EQ(os.regKeyExists(other.shortName, c.key), own) << other.shortName << "\\" << c.key;
            EXPECT_EQ(os.regKeyExists(other.longName, c.key), own) << other.longName << "\\" << c.key;
        }
    }
    for (const char* unknown : {"", "HKEY_LOCAL", "HKLM\\Software", "HKEY_PERFORMANCE_DATA"}) {
        EXPECT_FALSE(os.regKeyExists(unknown, machine.path())) << unknown;
        EXPECT_EQ(os.regReadString(unknown, machine.path(), "x"), std::nullopt) << unknown;
    }
}

TEST(WindowsOsRegistry, ReadsTextAndNumberValuesOfTheirOwnTypeOnly) {
    ScratchKey key(HKEY_CURRENT_USER, "values-čř");
    ASSERT_EQ(key.status(), ERROR_SUCCESS);
    const std::string longText(2000, 'x');
    key.setText("Text", "Žluťoučký kůň");
    key.setText("Empty", "");
    key.setText("Long", longText);
    key.setText("Expand", "%SystemRoot%\\system32", REG_EXPAND_SZ);
    const wchar_t unterminated[] = {L'3', L'.', L'5'};   // stored without its NUL by some tools
    key.set("Unterminated", REG_SZ, unterminated, sizeof unterminated);
    key.setNumber("Number", 0xFFFFFFFFu);
    key.setNumber("Zero", 0);
    const std::uint64_t wide = 7;
    key.set("Wide", REG_QWORD, &wide, sizeof wide);
    const DWORD binary = 7;
    key.set("Binary", REG_BINARY, &binary, sizeof binary);

    WindowsOs os;
    struct Case {
        const char* value;
        std::optional<std::string> text;
        std::optional<std::uint32_t> number;
    };
    // A value of another type, or none, reads as empty text and as no number; the key is there.
    const Case cases[] = {
        {"Text", "Žluťoučký kůň", std::nullopt},
        {"Empty", "", std::nullopt},
        {"Long", longText, std::nullopt},
        {"Expand", "%SystemRoot%\\system32", std::nullopt},
        {"Unterminated", "3.5", std::nullopt},
        {"Number", "", 0xFFFFFFFFu},
        {"Zero", "", 0u},
        {"Wide", "", std::nullopt},
        {"Binary", "", std::nullopt},
        {"Missing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os.regReadString("HKEY_CURRENT_USER", key.path(), c.value), c.text) << c.value;
        EXPECT_EQ(os.regReadNumber("HKEY_CURRENT_USER", key.path(), c.value), c.number) << c.value;
    }
    // A missing key answers nothing at all.
    const std::string missing = key.path() + "\\Client";
    EXPECT_FALSE(os.regKeyExists("HKEY_CURRENT_USER", missing));
    EXPECT_EQ(os.regReadString("HKEY_CURRENT_USER", missing, "Version"), std::nullopt);
    EXPECT_EQ(os.regReadNumber("HKEY_CURRENT_USER", missing, "Version"), std::nullopt);
}

// ---------------------------------------------------------------- files and the computer

TEST(WindowsOsFiles, ReadsTheFileVersionFromTheVersionResource) {
    test::TempDir dir;
    fs::create_directories(dir / "Nástroje ZEMO");
    const fs::path copy = dir / "Nástroje ZEMO" / "verze programu.exe";
    fs::copy_file(besideTests("versioned_program.exe"), copy);
    WindowsOs os;
    for (const fs::path& file : {besideTests("versioned_program.exe"), copy}) {
        const auto version = os.fileVersion(utf8Of(file));
        ASSERT_TRUE(version.has_value()) << file;
        // 14.65535.17763.4321: the file version, not the product version 1.2.3.4.
        EXPECT_EQ(version->first, (14u << 16) | 65535u) << file;
        EXPECT_EQ(version->second, (17763u << 16) | 4321u) << file;
    }
}

TEST(WindowsOsFiles, HasNoFileVersionWithoutAResource) {
    test::TempDir dir;
    dir.write("readme.txt", "not a program");
    WindowsOs os;
    for (const fs::path& file : {besideTests("write_arguments.exe"), dir / "readme.txt", dir / "missing.exe",
                                 dir.path()}) {
        EXPECT_EQ(os.fileVersion(utf8Of(file)), std::nullopt) << file;
    }
}

TEST(WindowsOsComputer, AnswersTheFactsOfThisWindows) {
    WindowsOs os;
    // The system folder of a 64-bit program, holding the Windows Installer with its version.
    const fs::path system = pathFromUtf8(os.systemFolder());
    EXPECT_TRUE(system.is_absolute() && fs::is_directory(system)) << system;
    std::wstring name = system.filename().wstring();
    CharLowerW(name.data());
    EXPECT_EQ(name, L"system32") << system;
    const auto msiexec = os.fileVersion(os.systemFolder() + "\\MSIEXEC.exe");
    ASSERT_TRUE(msiexec.has_value());
    EXPECT_GE(msiexec->first >> 16, 3u);

    const char* computer = std::getenv("COMPUTERNAME");
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(os.computerName(), computer);

    // A 64-bit test program runs only on a 64-bit Windows of x64 or Arm processors.
    const auto architecture = os.nativeArchitecture();
    EXPECT_TRUE(architecture == Os::Architecture::X64 || architecture == Os::Architecture::Arm64);
    EXPECT_TRUE(os.processorIs64Bit());
    EXPECT_EQ(os.osIs64Bit(), architecture == Os::Architecture::X64);

    const auto version = os.windowsVersion();
    EXPECT_EQ(version.platformId, VER_PLATFORM_WIN32_NT);
    EXPECT_GE(version.major, 6);
    EXPECT_NE(version.name.find("Windows"), std::string::npos) << version.name;
    // Windows 7 has its code; Windows 10 and later have none of their own.
    const int code = os.windowsVersionCode();
    if (version.major == 6 && version.minor == 1) {
        EXPECT_EQ(code, version.productType == VER_NT_WORKSTATION ? 17 : 18);
    }
    if (version.major >= 10) {
        EXPECT_EQ(code, 0);
    }

    const std::string ip = os.localIPv4();
    EXPECT_TRUE(ip.empty() || (ip.rfind("127.", 0) != 0 && std::count(ip.begin(), ip.end(), '.') == 3)) << ip;
    // A local path has no network form.
    test::TempDir dir;
    EXPECT_EQ(os.universalName(utf8Of(dir.path())), utf8Of(dir.path()));

    const auto drivers = os.installedDatabaseDrivers();
    EXPECT_FALSE(drivers.empty());
    EXPECT_EQ(std::count(drivers.begin(), drivers.end(), std::string()), 0);
}

TEST(WindowsOsComputer, ListsTheInstalledHotFixesAlsoFromTheWindowsThread) {
    WindowsOs os;
    const auto hotFixes = os.installedHotFixes();
    EXPECT_FALSE(hotFixes.empty());
    for (const auto& id : hotFixes) EXPECT_EQ(id.rfind("KB", 0), 0u) << id;
    // The window's thread has COM in the single-threaded model already; the query still answers.
    std::vector<std::string> fromWindowThread;
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        fromWindowThread = os.installedHotFixes();
        CoUninitialize();
    }).join();
    EXPECT_EQ(fromWindowThread, hotFixes);
}

TEST(WindowsOsComputer, AnUnsignedProgramIsNotTrusted) {
    WindowsOs os;
    const auto check = os.verifySignature(utf8Of(besideTests("write_arguments.exe")));
    EXPECT_FALSE(check.trusted);
    EXPECT_FALSE(check.reason.empty());
}

}  // namespace
}  // namespace vz
