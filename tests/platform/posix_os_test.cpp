/*
 * Runs PosixOs against the real Linux host. It starts processes with a command line split by
 * Windows rules and a working folder, and reports a failed start with errno and its text. It
 * answers host name, address, distribution and architecture from the system. Registry, signature,
 * file version and network message queries answer empty or false.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

#include <algorithm>
#include <filesystem>

#include "fakes/temp_dir.h"
#include "platform/posix_os.h"

namespace vz {
namespace {
namespace fs = std::filesystem;

TEST(PosixOs, StartsProgramsWithTheirArgumentsAndFolder) {
    test::TempDir dir;
    PosixOs os;
    // The arguments arrive as the command line groups them; the folder is the working folder.
    const auto r = os.startProcess("/bin/sh", "-c \"printf '%s|' \\\"$@\\\" > args.txt\" sh \"two words\" 'x'",
                                   dir.path().string(), true);
    ASSERT_TRUE(r.started) << r.errorText;
    EXPECT_EQ(r.exitCode, 0);
    // The quoted "two words" reaches sh as one argument. The single quotes of 'x' arrive
    // literally, since the split follows Windows rules, not a shell's.
    EXPECT_EQ(dir.read("args.txt"), "two words|'x'|");

    // An empty program: the command line names it. Separate arguments never pass a shell.
    const auto named = os.startProcess("", "/bin/sh -c \"exit 3\"", {}, true);
    EXPECT_EQ(named.exitCode, 3);
    // The path is passed as a single argument, so the file with ';' in its name exists only
    // because no shell read it.
    const auto literal = os.startProcessArgs("touch", {(dir / "a; rm -rf b").string()}, true);
    EXPECT_TRUE(literal.started);
    EXPECT_TRUE(fs::exists(dir / "a; rm -rf b"));
}

TEST(PosixOs, AFailedStartCarriesTheSystemText) {
    PosixOs os;
    const auto r = os.startProcess("/nonexistent/setup.exe", "/q", {}, true);
    EXPECT_FALSE(r.started);
    // The system's ENOENT is returned with the C library's message for it.
    EXPECT_EQ(r.errorCode, static_cast<unsigned long>(ENOENT));
    EXPECT_EQ(r.errorText, "No such file or directory");
}

TEST(PosixOs, AnswersWhatLinuxHasAndNothingOfWindows) {
    PosixOs os;
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(os.computerName(), host);
    const std::string ip = os.localIPv4();
    // An empty address is allowed; otherwise it must be a dotted quad outside 127.x.
    EXPECT_TRUE(ip.empty() || (ip.rfind("127.", 0) != 0 && std::count(ip.begin(), ip.end(), '.') == 3)) << ip;
    EXPECT_EQ(os.windowsVersionCode(), 0);
    EXPECT_FALSE(os.windowsVersion().name.empty());
    // The distribution's own name, without the quotes of os-release.
    std::ifstream release("/etc/os-release");
    for (std::string line; std::getline(release, line);)
        if (line.rfind("PRETTY_NAME=\"", 0) == 0) {
            EXPECT_EQ("PRETTY_NAME=\"" + os.windowsVersion().name + "\"", line);
        }
    utsname u{};
    uname(&u);
    const std::string machine = u.machine;
    // Only the two machines with a matching Architecture value are compared; on others the check
    // is skipped.
    if (machine == "x86_64" || machine == "aarch64") {
        EXPECT_EQ(os.nativeArchitecture(), machine == "x86_64" ? Os::Architecture::X64 : Os::Architecture::Arm64);
    }
    EXPECT_FALSE(os.verifySignature("/bin/sh").trusted);
    EXPECT_FALSE(os.regKeyExists("HKEY_LOCAL_MACHINE", "SOFTWARE\\Microsoft\\PowerShell\\1"));
    EXPECT_FALSE(os.regReadString("HKEY_LOCAL_MACHINE", "SOFTWARE", "x").has_value());
    EXPECT_FALSE(os.fileVersion("/bin/sh").has_value());
    EXPECT_FALSE(os.sendNetworkMessage("PC01", "text"));
    // A 64-bit build implies a 64-bit processor; a 32-bit build proves nothing, so it is not
    // checked.
    if (sizeof(void*) == 8) {
        EXPECT_TRUE(os.processorIs64Bit());
    }
    const auto drivers = os.installedDatabaseDrivers();
    EXPECT_NE(std::find(drivers.begin(), drivers.end(), "FreeTDS"), drivers.end());
}

}  // namespace
}  // namespace vz
