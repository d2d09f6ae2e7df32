#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vz {

// What a running transfer shares with the thread that watches it: written by the transfer,
// read by the window; `stopRequested` goes the other way.
struct TransferState {
    std::atomic<std::int64_t> received{0};   // body bytes so far
    std::atomic<std::int64_t> total{0};      // announced body size; 0 when not announced
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> finished{false};
};

// How a transfer checks the servers it talks to.
struct TransferOptions {
    // The certificates (a PEM file) that an https server's certificate must lead to; empty: the
    // system's.
    std::filesystem::path trustedCertificates;
    // Seconds of a stalled transfer that end it (`PRENOSTICHO`).
    int silenceSeconds = 60;
};

struct DownloadOutcome {
    bool ok = false;
    std::string error;   // why it failed, as the operator reads it
};

// Only plain web addresses are fetched: a configured address must not reach files or other
// protocols through the transfer library.
bool isHttpAddress(const std::string& address);

// The text after the last slash of an address (empty when it ends in a slash).
std::string addressFileName(const std::string& address);

// One HTTP GET of `address` into `target`. The body streams into a temporary file beside the
// target, created new under a name of its own (readable by its owner only), which takes the
// target's name only when the whole body has arrived with a success status; a failed or
// stopped transfer leaves neither file behind. Redirects are followed (http and https; from an
// https address only to https, a redirect to http fails the transfer). A length the transfer
// cannot represent fails it. Connecting may take 30 s; a server that sends less than 1 KiB/s
// (nothing included) for `options.silenceSeconds` ends the transfer. Sets `state.finished` at
// the end, whatever the outcome.
DownloadOutcome downloadFile(const std::string& address, const std::filesystem::path& target, TransferState& state,
                             const TransferOptions& options = {});

}  // namespace vz
