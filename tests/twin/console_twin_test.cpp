// vurazavur.com under Windows (or Wine): started by its full path and through cmd.exe, with the
// test fixture in the place of vurazavur.exe, and with the real program when the build made it.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/command_line.h"
#include "wide_text.h"

namespace {
namespace fs = std::filesystem;

using vz::twin_test::utf8;
using vz::twin_test::wide;

fs::path besideTheTests(const wchar_t* name) {
    wchar_t self[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    return fs::path(self).parent_path() / name;
}

struct Ended {
    DWORD status = 0;
    std::string out;
    std::string err;
};

// Reads a pipe to its end on a thread of its own, so that neither pipe fills while the other waits.
class PipeReader {
public:
    PipeReader() {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        CreatePipe(&read_, &write_, &inherited, 0);
        SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    }
    ~PipeReader() {
        if (reader_.joinable()) reader_.join();
        CloseHandle(read_);
    }
    HANDLE writeEnd() const { return write_; }
    // Once the started program holds its copy of the write end.
    void start() {
        CloseHandle(write_);
        reader_ = std::thread([this] {
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(read_, buffer, sizeof buffer, &got, nullptr) && got > 0) text_.append(buffer, got);
        });
    }
    std::string text() {
        reader_.join();
        return text_;
    }

private:
    HANDLE read_ = nullptr;
    HANDLE write_ = nullptr;
    std::thread reader_;
    std::string text_;
};

// Starts a command line in a folder with the fixture's status in the environment, as a shell
// would, and answers how it ended and what it wrote.
Ended run(const std::wstring& commandLine, const fs::path& folder, DWORD fixtureStatus = 0) {
    SetEnvironmentVariableW(L"VZ_TWIN_FIXTURE_STATUS", std::to_wstring(fixtureStatus).c_str());
    PipeReader out, err;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out.writeEnd();
    startup.hStdError = err.writeEnd();
    PROCESS_INFORMATION started{};
    std::wstring line = commandLine;
    const BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                   folder.wstring().c_str(), &startup, &started);
    SetEnvironmentVariableW(L"VZ_TWIN_FIXTURE_STATUS", nullptr);
    EXPECT_TRUE(ok) << utf8(commandLine) << ": error " << GetLastError();
    out.start();
    err.start();
    Ended ended;
    if (ok) {
        EXPECT_EQ(WaitForSingleObject(started.hProcess, 60000), WAIT_OBJECT_0) << utf8(commandLine);
        GetExitCodeProcess(started.hProcess, &ended.status);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    ended.out = out.text();
    ended.err = err.text();
    return ended;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
        start = end + 1;
    }
    return found;
}

// A folder with Czech letters and a blank, holding the twin and, as vurazavur.exe, `program`.
class ConsoleTwin : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        root = fs::path(temp) / (L"vurazavur-dvojče-" + std::to_wstring(GetCurrentProcessId()));
        folder = root / L"Nástroje Žluť";
        fs::remove_all(root);
        fs::create_directories(folder);
        fs::copy_file(besideTheTests(L"vurazavur.com"), folder / L"vurazavur.com");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    void placeProgram(const fs::path& program) { fs::copy_file(program, folder / L"vurazavur.exe"); }
    std::wstring twin() const { return L"\"" + (folder / L"vurazavur.com").wstring() + L"\""; }
    std::wstring program() const { return (folder / L"vurazavur.exe").wstring(); }

    fs::path root;
    fs::path folder;
};

// Arguments that must reach the program as the twin read them: the twin passes its command line
// on as it received it, after the program's own quoted path.
TEST_F(ConsoleTwin, PassesTheCommandLineAsReceivedAndBothOutputs) {
    placeProgram(besideTheTests(L"twin_fixture.exe"));
    const std::vector<std::string> arguments{
        "/AUTO", "two words", "", "say \"hi\"", "C:\\Program Files\\ZEMO\\", "a\\\\\"b", "tab\there",
        "Žluťoučký kůň – „úpěl“", "--"};
    std::string tail;
    for (const auto& a : arguments) tail += "  " + vz::quoteArgument(a);
    const Ended ended = run(twin() + wide(tail), folder);

    EXPECT_EQ(ended.status, 0u) << ended.err;
    EXPECT_EQ(linesStartingWith(ended.out, "program: "), std::vector<std::string>{utf8(program())});
    EXPECT_EQ(linesStartingWith(ended.out, "line: "), std::vector<std::string>{"\"" + utf8(program()) + "\"" + tail});
    std::vector<std::string> bracketed;
    for (const auto& a : arguments) bracketed.push_back("[" + a + "]");
    EXPECT_EQ(linesStartingWith(ended.out, "argument: "), bracketed);
    EXPECT_EQ(linesStartingWith(ended.err, "chybový výstup: "), std::vector<std::string>{"9 argumentů"});

    // No argument at all: the program's path alone.
    const Ended bare = run(twin(), folder);
    EXPECT_EQ(linesStartingWith(bare.out, "line: "), std::vector<std::string>{"\"" + utf8(program()) + "\""});
}

TEST_F(ConsoleTwin, EndsWithTheProgramsExitStatusWhateverItIs) {
    placeProgram(besideTheTests(L"twin_fixture.exe"));
    for (const DWORD status : {0ul, 2ul, 10ul, 11ul, 255ul, 256ul, 0xC0000005ul})
        EXPECT_EQ(run(twin() + L" /AUTO", folder, status).status, status);
}

// The program beside the twin, never one in the current folder or on PATH.
TEST_F(ConsoleTwin, StartsTheProgramOfItsOwnFolderOnly) {
    placeProgram(besideTheTests(L"twin_fixture.exe"));
    const fs::path elsewhere = root / L"jinde";
    fs::create_directories(elsewhere);
    fs::copy_file(besideTheTests(L"twin_fixture.exe"), elsewhere / L"vurazavur.exe");
    wchar_t path[32768] = {};
    GetEnvironmentVariableW(L"PATH", path, 32768);
    SetEnvironmentVariableW(L"PATH", (elsewhere.wstring() + L";" + path).c_str());
    const Ended ended = run(twin(), elsewhere);
    SetEnvironmentVariableW(L"PATH", path);
    EXPECT_EQ(linesStartingWith(ended.out, "program: "), std::vector<std::string>{utf8(program())});
}

TEST_F(ConsoleTwin, WithoutTheProgramBesideItSaysWhyAndEndsWith12) {
    const Ended ended = run(twin() + L" /AUTO", folder);
    EXPECT_EQ(ended.status, 12u);
    EXPECT_EQ(ended.out, "");
    EXPECT_NE(ended.err.find("vurazavur.com: nelze spustit " + utf8(program()) + ": "), std::string::npos) << ended.err;
    EXPECT_NE(ended.err.find("(chyba 2)"), std::string::npos) << ended.err;
    EXPECT_NE(ended.err.find("ze své vlastní složky"), std::string::npos) << ended.err;
}

// Typed as "vurazavur" in cmd.exe, the twin comes before the window program (PATHEXT), and the
// status is cmd's errorlevel. %ERRORLEVEL% on the same line as the command would be expanded
// before the command runs; with delayed expansion !ERRORLEVEL! is read after it.
TEST_F(ConsoleTwin, TypedInCmdTheTwinRunsAndTheErrorlevelIsTheStatus) {
    placeProgram(besideTheTests(L"twin_fixture.exe"));
    const Ended ended =
        run(L"cmd.exe /v:on /c \"vurazavur /AUTO \"Žluť kůň\" & echo errorlevel !ERRORLEVEL!\"", folder, 7);
    const auto line = linesStartingWith(ended.out, "line: ");
    ASSERT_EQ(line.size(), 1u) << ended.out << ended.err;
    EXPECT_EQ(line[0].rfind("\"" + utf8(program()) + "\" /AUTO", 0), 0u) << line[0];   // the twin's form
    EXPECT_EQ(linesStartingWith(ended.out, "argument: "), (std::vector<std::string>{"[/AUTO]", "[Žluť kůň]"}));
    EXPECT_EQ(linesStartingWith(ended.out, "errorlevel "), std::vector<std::string>{"7"}) << ended.out;
    EXPECT_EQ(run(L"cmd.exe /c vurazavur /AUTO", folder, 11).status, 11u);
}

#ifdef VZ_TWIN_WITH_PROGRAM
// The real program behind the twin: its version and an unknown switch, as an administrator
// types them.
TEST_F(ConsoleTwin, TheRealProgramsVersionAndAnUnknownSwitch) {
    placeProgram(besideTheTests(L"vurazavur.exe"));
    const Ended version = run(L"cmd.exe /v:on /c \"vurazavur /VERZE & echo errorlevel !ERRORLEVEL!\"", folder);
    EXPECT_EQ(linesStartingWith(version.out, "vurazavur DATECOMPILE:").size(), 1u) << version.out << version.err;
    EXPECT_EQ(linesStartingWith(version.out, "errorlevel "), std::vector<std::string>{"0"}) << version.out;

    const Ended unknown = run(L"cmd.exe /c vurazavur /NEZNAMY", folder);
    EXPECT_EQ(unknown.status, 10u);
    EXPECT_NE(unknown.err.find("Neznámý parametr příkazového řádku: /NEZNAMY"), std::string::npos) << unknown.err;
}
#endif

}  // namespace
