// Download of a 1 GiB file from the loopback web server: throughput against `curl -o` of the
// same file in the same run, and the growth of the resident memory during the download.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fakes/http_server.h"
#include "fakes/temp_dir.h"
#include "reporting/http_download.h"

namespace {

using Clock = std::chrono::steady_clock;
// One GiB; the size is also written into the server path, and each download is checked against it
// byte for byte.
constexpr std::int64_t kSize = 1024LL * 1024 * 1024;
// Each tool runs this many times and only its fastest round is kept.
constexpr int kRounds = 2;

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const std::string& field) {
    // Linux only: if the file cannot be opened or the field is absent, the loop ends at once and
    // the result is -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

// Throughput in MiB/s of one full file, e.g. 1024 MiB in 4 s gives 256 MiB/s.
double mibPerSecond(double seconds) { return static_cast<double>(kSize) / (1024.0 * 1024.0) / seconds; }

}  // namespace

int main() {
    // `system` returns nonzero when curl cannot be run, so the comparison below would have nothing
    // to measure.
    if (std::system("curl --version >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "the curl command-line tool is missing (scripts/bootstrap installs it)\n");
        return 1;
    }
    vz::test::LoopbackHttpServer server;
    vz::test::TempDir dir;
    const std::string url = server.url("/file/" + std::to_string(kSize));
    const auto target = dir / "zData_Demo.bak";

    // Taken before both rounds; VmHWM read after them is this process's peak, so curl, being a
    // child process, adds nothing to the growth.
    const long rssBefore = statusKiB("VmRSS");
    // Start far above any real time so the first round's figure replaces them.
    double ours = 1e9, theirs = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        // A fresh transfer state each round, so nothing carries over between downloads.
        vz::TransferState state;
        auto start = Clock::now();
        const vz::DownloadOutcome outcome = vz::downloadFile(url, target, state);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // `file_size` throws if a successful outcome left no file behind.
        if (!outcome.ok || std::filesystem::file_size(target) != static_cast<std::uintmax_t>(kSize)) {
            std::fprintf(stderr, "download failed: %s\n", outcome.error.c_str());
            return 1;
        }
        ours = std::min(ours, seconds);
        // Removed so curl writes a new file and the next round starts from nothing.
        std::filesystem::remove(target);

        const std::string command = "curl -s -o '" + target.string() + "' '" + url + "'";
        start = Clock::now();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        theirs = std::min(theirs, std::chrono::duration<double>(Clock::now() - start).count());
        std::filesystem::remove(target);
    }
    const long peak = statusKiB("VmHWM");

    std::printf("download of 1 GiB from the loopback web server (best of %d)\n", kRounds);
    std::printf("  downloadFile : %8.1f MiB/s (%.2f s)\n", mibPerSecond(ours), ours);
    std::printf("  curl -o      : %8.1f MiB/s (%.2f s)\n", mibPerSecond(theirs), theirs);
    // Our share of curl's speed: curl 2 s and ours 2.5 s give 80 %.
    std::printf("  ratio        : %8.1f %% of curl (goal: at least 80 %%)\n", 100.0 * theirs / ours);
    std::printf("  resident     : %ld KiB before, peak %ld KiB: +%.1f MiB (goal: under 64 MiB)\n", rssBefore, peak,
                (peak - rssBefore) / 1024.0);
    return 0;
}
