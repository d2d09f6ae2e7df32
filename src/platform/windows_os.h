/*
 * Declares the Windows implementation of the Os interface. Every listed operation overrides Os:
 * machine name and IPv4 address, processor and system bitness, version queries, registry reads,
 * file versions, process starts, shell execution, URL opening, signature checks, hotfix and
 * database-driver listings, and network messages. Callers holding an Os reference reach Windows
 * through this class.
 */
#pragma once
#include "platform/os.h"

namespace vz {

// Windows itself, through the Win32 API. Built only on Windows.
class WindowsOs : public Os {
public:
    std::string computerName() override;
    std::string localIPv4() override;
    bool processorIs64Bit() override;
    bool osIs64Bit() override;
    Architecture nativeArchitecture() override;
    WindowsVersion windowsVersion() override;
    int windowsVersionCode() override;
    std::string systemFolder() override;
    std::string universalName(const std::string& path) override;
    // The optional lets an absent variable be reported apart from one holding empty text.
    std::optional<std::string> environmentVariable(const std::string& name) override;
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
    // Fixed at true for this implementation, with no system query behind it.
    bool runsWindowsPrograms() override { return true; }
    bool openUrl(const std::string& url) override;
    SignatureCheck verifySignature(const std::string& file) override;
    std::vector<std::string> installedHotFixes() override;
    std::vector<std::string> installedDatabaseDrivers() override;
    bool sendNetworkMessage(const std::string& computer, const std::string& text) override;
};

}  // namespace vz
