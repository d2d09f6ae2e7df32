#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/os.h"

namespace vz::test {

// Registry keys whose presence tells that .NET 3.5 and PowerShell are installed.
const char kNetKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5";
const char kPowerShellKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PowerShell\\1";

// An Os whose answers are fields and whose process starts are recorded, never run.
class FakeOs : public Os {
public:
    struct Started {
        std::string program;
        std::string commandLine;
        std::vector<std::string> arguments;
        std::string workingFolder;
        bool wait = false;
        std::string verb;
        bool hidden = false;
    };

    std::string computerName() override { return computer; }
    std::string localIPv4() override { return ip; }
    bool processorIs64Bit() override { return cpu64; }
    bool osIs64Bit() override { return os64; }
    Architecture nativeArchitecture() override { return architecture; }
    WindowsVersion windowsVersion() override { return version; }
    int windowsVersionCode() override { return versionCode; }
    std::string systemFolder() override { return system; }
    std::string universalName(const std::string& path) override { return path; }
    std::optional<std::string> environmentVariable(const std::string& name) override {
        const auto it = environment.find(name);
        return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::map<std::string, std::string> environment;
    bool regKeyExists(const std::string& root, const std::string& key) override;
    std::optional<std::string> regReadString(const std::string& root, const std::string& key,
                                             const std::string& valueName) override;
    std::optional<std::uint32_t> regReadNumber(const std::string& root, const std::string& key,
                                               const std::string& valueName) override;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> fileVersion(const std::string& file) override;
    ProcessResult startProcess(const std::string& program, const std::string& commandLine,
                               const std::string& workingFolder, bool wait) override;
    ProcessResult startProcessArgs(const std::string& program, const std::vector<std::string>& arguments,
                                   bool wait) override;
    ProcessResult shellExecute(const ShellExecuteRequest& request) override;
    bool runsWindowsPrograms() override { return windowsPrograms; }
    bool openUrl(const std::string& url) override;
    SignatureCheck verifySignature(const std::string& file) override;
    std::vector<std::string> installedHotFixes() override { return hotFixes; }
    std::vector<std::string> installedDatabaseDrivers() override { return drivers; }
    bool sendNetworkMessage(const std::string& computer, const std::string& text) override;

    // Answers.
    std::string computer = "PC01";
    std::string ip = "192.0.2.10";
    bool cpu64 = true, os64 = true;
    WindowsVersion version{};
    int versionCode = 0;
    std::string system = "C:\\Windows\\System32";
    std::map<std::string, std::string> registry;   // "ROOT\\key|value" -> text; "ROOT\\key|" marks a key
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> versions;
    Architecture architecture = Architecture::X64;
    std::vector<std::string> hotFixes;
    std::vector<std::string> untrustedFiles;   // file names (without folder) whose signature fails
    std::string signer = "Microsoft Corporation";   // of every trusted file
    bool revocationOffline = false;   // trusted files were checked from the revocation cache only
    // The platform's own current SQL Server driver: the stand-in computer can connect.
#ifdef _WIN32
    std::vector<std::string> drivers{"ODBC Driver 18 for SQL Server"};
#else
    std::vector<std::string> drivers{"FreeTDS"};
#endif
    bool startSucceeds = true;
    int exitCode = 0;                // of a program started and waited for
    std::function<void()> whenWaited;   // what the waited-for program changes (e.g. installs)
    bool windowsPrograms = true;
    bool networkMessages = false;

    // Records.
    std::vector<Started> started;
    std::vector<std::string> openedUrls;
    std::vector<std::string> verifiedFiles;
    std::vector<std::pair<std::string, std::string>> networkMessagesSent;
};

}  // namespace vz::test
