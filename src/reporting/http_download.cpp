/*
 * Downloads one http or https address into a file through libcurl's easy interface. downloadFile
 * runs createdAndTransferred, which creates a new partial file beside the target and calls
 * transfer. transfer configures the handle and hands a Transfer record to the header, body and
 * progress callbacks; these record what they saw and abort the transfer by returning a refusing
 * value. After curl_easy_perform returns, the recorded flags are checked in a fixed order to pick
 * one message. The partial file is renamed onto the target only on success and removed on any
 * failure, and TransferState is the only state shared with the watching thread.
 */
#include "reporting/http_download.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <system_error>

#include "platform/new_private_file.h"
#include "platform/system_error_text.h"
#include "support/file_utils.h"
#include "support/text_utils.h"

namespace vz {
namespace fs = std::filesystem;

namespace {

// libcurl's global initialisation must run before the first handle is made; call_once runs it a
// single time even when two downloads start together.
void initialiseLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Applied as CURLOPT_CONNECTTIMEOUT and quoted in the operator's message when no connection came
// about.
constexpr long kConnectTimeoutSeconds = 30;
// The slowest transfer that still counts as one (bytes per second, averaged over `PRENOSTICHO`).
constexpr long kSlowestBytesPerSecond = 1024;

struct CurlHandle {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Everything the library's callbacks touch during one transfer.
struct Transfer {
    CURL* curl = nullptr;
    TransferState& state;
    NewPrivateFile& file;
    std::string statusLine;      // of the last response, for the operator
    std::string announcedLength; // its Content-Length as sent; empty when none
    std::string location;        // where it redirects to; empty when nowhere
    // Set on the first body callback, so the status and length checks run once per transfer.
    bool bodyStarted = false;
    bool refusedStatus = false;
    bool unreadableLength = false;
    std::string writeError;

    // Reads the code of the last response received, where 2xx counts as success: 200 passes, while
    // 301, 404 or 500 do not.
    bool successStatus() const {
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        return code >= 200 && code < 300;
    }
};

// Called once per header line, the status line included. Each "HTTP/" line starts a new response,
// so every redirect hop clears the length and location, which therefore always belong to the
// latest response. Names are matched by upper-casing; 15 and 9 are the lengths of
// "CONTENT-LENGTH:" and "LOCATION:". Returning the full size tells libcurl the line was taken.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        t.statusLine = trimmed(line);
        t.announcedLength.clear();
        t.location.clear();
    } else if (upperAscii(line).rfind("CONTENT-LENGTH:", 0) == 0) {
        t.announcedLength = trimmed(line.substr(15));
    } else if (upperAscii(line).rfind("LOCATION:", 0) == 0) {
        t.location = trimmed(line.substr(9));
    }
    return size * count;
}

// Returning any count other than `bytes` makes libcurl end the transfer with a write error;
// transfer then reads the flags set here to tell the operator why.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (t.state.stopRequested) return 0;
    if (!t.bodyStarted) {
        t.bodyStarted = true;
        // An error page is never written where the file belongs.
        if (!t.successStatus()) {
            t.refusedStatus = true;
            return 0;
        }
        // libcurl reports -1 when it has no usable length. A header "Content-Length: 500" gives
        // 500, but a value libcurl cannot parse leaves -1 while announcedLength still holds its
        // text, so the body is refused.
        curl_off_t length = -1;
        curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // A length the library cannot hold is taken by it as none: a short body would then
        // pass as complete.
        if (length < 0 && !t.announcedLength.empty()) {
            t.unreadableLength = true;
            return 0;
        }
        t.state.total = length > 0 ? static_cast<std::int64_t>(length) : 0;
    }
    if (!t.file.write(data, bytes)) {
        t.writeError = t.file.error();
        return 0;
    }
    // Counted only after the bytes are written, so `received` never runs ahead of the file.
    t.state.received += static_cast<std::int64_t>(bytes);
    return bytes;
}

// libcurl calls this periodically even while no data arrives, so a stop requested during a stall
// still ends the transfer; a nonzero return aborts it.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->state.stopRequested ? 1 : 0;
}

// Prefers the server's status line, such as "HTTP/1.1 404 Not Found"; without one, only the
// numeric code is given.
std::string statusText(const Transfer& t) {
    if (!t.statusLine.empty()) return t.statusLine;
    long code = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
    return "HTTP " + std::to_string(code);
}

// Moves the finished file onto the target, replacing an older one.
bool replaceTarget(const fs::path& from, const fs::path& to, std::string& error) {
    // When the plain rename fails while the target exists, the target is removed and the rename
    // tried again; the error reported is that of the last step.
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec && fs::exists(to)) {
        fs::remove(to, ec);
        fs::rename(from, to, ec);
    }
    if (ec) error = errorText(ec);
    return !ec;
}

bool isHttpsAddress(const std::string& address) { return upperAscii(address).rfind("HTTPS://", 0) == 0; }

DownloadOutcome transfer(const std::string& address, const fs::path& target, NewPrivateFile& file,
                         const fs::path& partial, TransferState& state, const TransferOptions& options) {
    auto notWritable = [&](const std::string& reason) {
        return DownloadOutcome{false, "Soubor " + utf8Of(target) + " nelze zapsat: " + reason};
    };

    initialiseLibraryOnce();
    std::unique_ptr<CURL, CurlHandle> curl(curl_easy_init());
    if (!curl) return {false, "Knihovnu pro přenos nelze spustit"};
    Transfer t{curl.get(), state, file};
    // libcurl writes its detailed message here; the buffer lives in this frame, which outlasts
    // curl_easy_perform.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // What came over https never continues in the clear.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, isHttpsAddress(address) ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    const std::string trusted = utf8Of(options.trustedCertificates);
    if (!trusted.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, trusted.c_str());
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // An empty name turns on libcurl's cookie engine without reading a file, so cookies set during
    // redirects are sent on later hops.
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    // Keeps libcurl from using signals for its timeouts, since the transfer runs on a thread of
    // its own.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // A server that stops sending, or only trickles, ends the transfer instead of holding it
    // for ever: less than kSlowestBytesPerSecond over `PRENOSTICHO` seconds is a stalled transfer.
    const long silence = options.silenceSeconds;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kSlowestBytesPerSecond);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, silence);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    // The checks below pick one message in order. A stop comes first, because a stop also surfaces
    // as a write or callback error. Then come a failed write, a refused status, an unreadable
    // length, the timeouts, a refused redirect, and finally any other libcurl error.
    const CURLcode rc = curl_easy_perform(c);
    if (state.stopRequested) return {false, "Stahování bylo přerušeno"};
    if (!t.writeError.empty()) return notWritable(t.writeError);
    // The second part catches a finished transfer whose last response had a non-2xx status but no
    // body to trigger onBody.
    if (t.refusedStatus || (rc == CURLE_OK && !t.successStatus())) return {false, statusText(t)};
    if (t.unreadableLength) return {false, "Server ohlásil nesrozumitelnou délku souboru (" + t.announcedLength + ")"};
    // One code covers both the connect timeout and the low-speed limit; a connect time of zero
    // means no connection was made, which tells the two apart.
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        const std::string detail = " (" + std::string(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc)) + ")";
        curl_off_t connected = 0;
        curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
        if (connected == 0)
            return {false, "Spojení se serverem se nepodařilo navázat do " + std::to_string(kConnectTimeoutSeconds) +
                               " s" + detail};
        return {false, "Server neodpověděl nebo posílal data pomaleji než 1 KiB/s po dobu " + std::to_string(silence) +
                           " s" + detail};
    }
    // A redirect from https to http is blocked by the redirect protocol list and surfaces as an
    // unsupported protocol; the recorded Location tells it apart from other causes.
    if (rc == CURLE_UNSUPPORTED_PROTOCOL && isHttpsAddress(address) && !t.location.empty() &&
        !isHttpsAddress(t.location))
        return {false, "Server přesměroval stahování z https na nezabezpečenou adresu " + t.location +
                           "; takové přesměrování se nenásleduje"};
    if (rc != CURLE_OK) return {false, errorBuffer[0] ? std::string(errorBuffer) : curl_easy_strerror(rc)};

    // The file is closed first so that all its data is written out before its name is moved.
    if (!file.close()) return notWritable(file.error());
    std::string error;
    if (!replaceTarget(partial, target, error)) return notWritable(error);
    return {true, {}};
}

}  // namespace

bool isHttpAddress(const std::string& address) {
    const std::string upper = upperAscii(address);
    return upper.rfind("HTTP://", 0) == 0 || upper.rfind("HTTPS://", 0) == 0;
}

std::string addressFileName(const std::string& address) {
    const auto slash = address.find_last_of('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

namespace {

DownloadOutcome createdAndTransferred(const std::string& address, const fs::path& target, TransferState& state,
                                      const TransferOptions& options) {
    if (!isHttpAddress(address)) return {false, "Adresa " + address + " není adresou http ani https"};
    // A name of its own, created new: whatever somebody placed beside the target is never
    // written through, and only this file is removed on failure.
    for (int attempt = 0;; ++attempt) {
        const fs::path partial = uniquePartialName(target);
        NewPrivateFile file(partial);
        if (!file.isOpen()) {
            if (file.nameTaken() && attempt < 8) continue;
            return {false, "Soubor " + utf8Of(target) + " nelze zapsat: " + file.error()};
        }
        DownloadOutcome outcome;
        // An exception from the transfer becomes a failed outcome, so the partial file is still
        // removed below.
        try {
            outcome = transfer(address, target, file, partial, state, options);
        } catch (const std::exception& e) {
            outcome = {false, e.what()};
        }
        if (!outcome.ok) {
            if (file.isOpen()) file.close();
            std::error_code ec;
            fs::remove(partial, ec);
        }
        return outcome;
    }
}

}  // namespace

DownloadOutcome downloadFile(const std::string& address, const fs::path& target, TransferState& state,
                             const TransferOptions& options) {
    const DownloadOutcome outcome = createdAndTransferred(address, target, state, options);
    // Set only after the partial file has been renamed or removed, so a watcher that sees
    // `finished` finds the files in their final state.
    state.finished = true;
    return outcome;
}

}  // namespace vz
