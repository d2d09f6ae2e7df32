#include "reporting/http_download.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>

#include "support/text_utils.h"

namespace vz {
namespace fs = std::filesystem;

namespace {

void initialiseLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlHandle {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Everything the library's callbacks touch during one transfer.
struct Transfer {
    CURL* curl = nullptr;
    TransferState& state;
    std::ofstream& file;
    std::string statusLine;      // of the last response, for the operator
    bool bodyStarted = false;
    bool refusedStatus = false;
    std::string writeError;

    bool successStatus() const {
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        return code >= 200 && code < 300;
    }
};

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) t.statusLine = trimmed(line);
    return size * count;
}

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
        curl_off_t length = -1;
        curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        t.state.total = length > 0 ? static_cast<std::int64_t>(length) : 0;
    }
    t.file.write(data, static_cast<std::streamsize>(bytes));
    if (!t.file) {
        t.writeError = std::strerror(errno);
        return 0;
    }
    t.state.received += static_cast<std::int64_t>(bytes);
    return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->state.stopRequested ? 1 : 0;
}

std::string statusText(const Transfer& t) {
    if (!t.statusLine.empty()) return t.statusLine;
    long code = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
    return "HTTP " + std::to_string(code);
}

// Moves the finished file onto the target, replacing an older one.
bool replaceTarget(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec && fs::exists(to)) {
        fs::remove(to, ec);
        fs::rename(from, to, ec);
    }
    if (ec) error = ec.message();
    return !ec;
}

DownloadOutcome transfer(const std::string& address, const fs::path& target, const fs::path& partial,
                         TransferState& state) {
    auto notWritable = [&](const std::string& reason) {
        return DownloadOutcome{false, "Soubor " + target.string() + " nelze zapsat: " + reason};
    };
    if (!isHttpAddress(address)) return {false, "Adresa " + address + " není adresou http ani https"};

    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    if (!file) return notWritable(std::strerror(errno));

    initialiseLibraryOnce();
    std::unique_ptr<CURL, CurlHandle> curl(curl_easy_init());
    if (!curl) return {false, "Knihovnu pro přenos nelze spustit"};
    Transfer t{curl.get(), state, file};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    const CURLcode rc = curl_easy_perform(c);
    if (state.stopRequested) return {false, "Stahování bylo přerušeno"};
    if (!t.writeError.empty()) return notWritable(t.writeError);
    if (t.refusedStatus || (rc == CURLE_OK && !t.successStatus())) return {false, statusText(t)};
    if (rc != CURLE_OK) return {false, errorBuffer[0] ? std::string(errorBuffer) : curl_easy_strerror(rc)};

    file.close();
    if (!file) return notWritable(std::strerror(errno));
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

DownloadOutcome downloadFile(const std::string& address, const fs::path& target, TransferState& state) {
    const fs::path partial = fs::path(target).concat(".part");
    DownloadOutcome outcome;
    try {
        outcome = transfer(address, target, partial, state);
    } catch (const std::exception& e) {
        outcome = {false, e.what()};
    }
    if (!outcome.ok) {
        std::error_code ec;
        fs::remove(partial, ec);
    }
    state.finished = true;
    return outcome;
}

}  // namespace vz
