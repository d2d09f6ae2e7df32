#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz {

// The operating system as the program needs it. Windows implements all of it; the Linux
// stand-in answers what Linux has (no registry, version code 0, no network messages).
class Os {
public:
    struct WindowsVersion {
        int platformId = 0;
        int major = 0;
        int minor = 0;
        int build = 0;
        std::string servicePack;   // e.g. "Service Pack 1"; empty when none
        int productType = 0;       // 1 workstation, 2 domain controller, 3 server
        std::string name;          // the system's name of the running version
    };

    struct ProcessResult {
        bool started = false;
        unsigned long errorCode = 0;   // system error code when not started
        std::string errorText;         // the system's text for it
        int exitCode = 0;              // when waited for
        std::uint64_t processId = 0;
    };

    // The processor architecture Windows runs natively (outside any 32-bit emulation).
    enum class Architecture { X86, X64, Itanium, Arm, Arm64, Other };

    // Whether a file carries a valid publisher's signature that the system trusts, and whose.
    struct SignatureCheck {
        bool trusted = false;
        std::string signer;                // the signing certificate's name, when trusted
        bool revocationUnchecked = false;  // trusted on the system's cached revocation data alone
        std::string reason;                // why not, as the operator reads it
    };

    struct ShellExecuteRequest {
        std::string file;
        std::string parameters;
        std::string directory;
        std::string verb;       // "runas" for elevation, empty for the default
        bool hidden = false;
        bool wait = false;
    };

    virtual ~Os() = default;

    virtual std::string computerName() = 0;
    virtual std::string localIPv4() = 0;                 // first non-loopback address, or empty
    virtual bool processorIs64Bit() = 0;
    virtual bool osIs64Bit() = 0;
    virtual Architecture nativeArchitecture() = 0;
    virtual WindowsVersion windowsVersion() = 0;
    virtual int windowsVersionCode() = 0;                // 0 where not Windows
    virtual std::string systemFolder() = 0;
    // The network form (\\server\share\...) of a path on a mapped network drive, which other
    // logons can reach too; the path itself where it has none.
    virtual std::string universalName(const std::string& path) = 0;
    // The value of the process's environment variable `name` (UTF-8); nothing when it is not set.
    virtual std::optional<std::string> environmentVariable(const std::string& name) = 0;

    // Registry, read-only, 32-bit view. Root is "HKEY_LOCAL_MACHINE" and the like.
    virtual bool regKeyExists(const std::string& root, const std::string& key) = 0;
    // Text value; nullopt when the key cannot be opened.
    virtual std::optional<std::string> regReadString(const std::string& root, const std::string& key,
                                                     const std::string& valueName) = 0;
    // Number value (DWORD); nullopt when the key cannot be opened or the value is absent or
    // not a number.
    virtual std::optional<std::uint32_t> regReadNumber(const std::string& root, const std::string& key,
                                                       const std::string& valueName) = 0;

    // File version resource: the two 32-bit words of the fixed part, or nullopt.
    virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> fileVersion(const std::string& file) = 0;

    // Starts a program (arguments as one command line, as Windows passes them); waits when asked.
    virtual ProcessResult startProcess(const std::string& program, const std::string& commandLine,
                                       const std::string& workingFolder, bool wait) = 0;
    // Starts a program with separate arguments, never through a shell.
    virtual ProcessResult startProcessArgs(const std::string& program, const std::vector<std::string>& arguments,
                                           bool wait) = 0;
    virtual ProcessResult shellExecute(const ShellExecuteRequest& request) = 0;
    // Whether Windows programs (the application's service installer) can be started here.
    virtual bool runsWindowsPrograms() = 0;
    virtual bool openUrl(const std::string& url) = 0;

    // Checks the signature of a downloaded program or package before it is started. Revocation
    // is checked from the system's cache when its server cannot be reached.
    virtual SignatureCheck verifySignature(const std::string& file) = 0;

    // Installed hot-fix identifiers (e.g. "KB2999226"); empty where not Windows.
    virtual std::vector<std::string> installedHotFixes() = 0;
    // Names of the installed database (ODBC) drivers.
    virtual std::vector<std::string> installedDatabaseDrivers() = 0;

    // A network message to a computer ("net send" on Windows). False when the platform has none.
    virtual bool sendNetworkMessage(const std::string& computer, const std::string& text) = 0;
};

}  // namespace vz
