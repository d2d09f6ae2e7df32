#pragma once
#include "platform/os.h"

namespace vz {

// The Linux stand-in for Windows: what Linux has answers truly (host name, addresses, word
// width, distribution, processes, ODBC drivers); what only Windows has is absent (no registry keys, no file
// version resources, no hot-fixes, no network messages, no Windows programs, version code 0).
class PosixOs : public Os {
public:
    std::string computerName() override;
    std::string localIPv4() override;
    bool processorIs64Bit() override;
    bool osIs64Bit() override;
    Architecture nativeArchitecture() override;
    WindowsVersion windowsVersion() override;
    int windowsVersionCode() override { return 0; }
    std::string systemFolder() override { return "/usr/bin"; }
    std::string universalName(const std::string& path) override { return path; }
    std::optional<std::string> environmentVariable(const std::string& name) override;
    bool regKeyExists(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> regReadString(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::uint32_t> regReadNumber(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::pair<std::uint32_t, std::uint32_t>> fileVersion(const std::string&) override {
        return std::nullopt;
    }
    ProcessResult startProcess(const std::string& program, const std::string& commandLine,
                               const std::string& workingFolder, bool wait) override;
    ProcessResult startProcessArgs(const std::string& program, const std::vector<std::string>& arguments,
                                   bool wait) override;
    ProcessResult shellExecute(const ShellExecuteRequest& request) override;
    bool runsWindowsPrograms() override { return false; }
    bool openUrl(const std::string& url) override;
    // Windows packages are never started here, so none is ever trusted.
    SignatureCheck verifySignature(const std::string&) override {
        return {false, {}, false, "Podpis balíčku lze ověřit jen ve Windows."};
    }
    std::vector<std::string> installedHotFixes() override { return {}; }
    std::vector<std::string> installedDatabaseDrivers() override;
    bool sendNetworkMessage(const std::string&, const std::string&) override { return false; }
};

}  // namespace vz
