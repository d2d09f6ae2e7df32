/*
 * Sends one mail through libcurl's SMTP support. sendMail first checks the configured server and
 * addresses, then builds an smtp or smtps URL and sets the timeouts, login and TLS policy. It then
 * composes the envelope, the Date, From, To and Subject headers, and a MIME body made of a
 * quoted-printable text part and an optional base64 attachment. encodedHeaderText turns a subject
 * that is not short printable ASCII into folded RFC 2047 encoded words using the local base64
 * encoder. CurlLines and CurlPtr own the curl lists, handle and MIME tree, so every return path
 * frees them.
 */
#include "reporting/smtp_mail.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>

#include "support/clock.h"

namespace vz {

namespace {

// Base64 with '=' padding. Each full group of three bytes gives four digits; a one-byte tail gives
// two digits and "==", a two-byte tail three digits and "=". Four bytes, for example, give one
// group plus a one-byte tail, eight characters, which matches the reserve (4+2)/3*4 = 8.
std::string base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // `i + 2 < size` keeps the loop to whole groups; the tail is handled below.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += digits[v >> 6 & 63];
        out += digits[v & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += two ? digits[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// Accepts bytes 0x20 to 0x7E only, so control characters, line breaks and every UTF-8 byte above
// 0x7F fail.
bool printableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// An address as the envelope and the headers carry it: no blanks, brackets or line breaks.
bool plainAddress(const std::string& address) {
    // The address goes into angle brackets for the envelope and bare into From and To, so
    // characters that would close or split it are refused; line breaks already fail
    // printableAscii.
    return !address.empty() && address.find('@') != std::string::npos && printableAscii(address) &&
           address.find_first_of(" <>,;\"") == std::string::npos;
}

// A host name or address, so that the composed URL names a server and nothing more.
bool plainHost(const std::string& host) {
    // Refusing ':' keeps the port to the one appended below, '@' keeps credentials out, and '/',
    // '?' and '#' keep a path or query out of the URL.
    return !host.empty() && printableAscii(host) && host.find_first_of(" /\\?#@:[]") == std::string::npos;
}

// "Date:" in the form mail wants, independent of the program's locale.
std::string dateHeader() {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_wday counts from Sunday and tm_mon from January, matching the tables; tm_year counts from
    // 1900.
    const std::tm utc = utcTime(std::time(nullptr));
    char text[64];
    std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d +0000", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// A list of text lines for curl (recipients, headers), freed with its owner.
class CurlLines {
public:
    CurlLines() = default;
    CurlLines(const CurlLines&) = delete;
    CurlLines& operator=(const CurlLines&) = delete;
    ~CurlLines() { curl_slist_free_all(list_); }
    // On failure curl_slist_append returns null and leaves the old list intact, so the list is
    // kept and still freed by the destructor.
    bool add(const std::string& line) {
        curl_slist* grown = curl_slist_append(list_, line.c_str());
        if (!grown) return false;
        list_ = grown;
        return true;
    }
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

}  // namespace

std::string encodedHeaderText(const std::string& text) {
    // Plain text that leaves the header's line short enough for any header name.
    constexpr std::size_t maxPlain = 900;
    // "Report ok" stays as it is, while a subject with one Czech letter, or one of 901 plain
    // characters, is encoded.
    if (printableAscii(text) && text.size() <= maxPlain) return text;
    // Encoded words of at most 75 characters, never splitting a UTF-8 character, each on a line
    // of its own (folded): a header line never comes near the limit of 998 characters.
    constexpr std::size_t maxBytes = 45;
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        // 45 bytes become 60 Base64 characters; with the 12 of "=?UTF-8?B?" and "?=" that makes 72
        // in all, within 75.
        std::size_t end = std::min(text.size(), start + maxBytes);
        while (end < text.size() && end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        // CRLF followed by a space folds the header onto the next line.
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64(std::string_view(text).substr(start, end - start)) + "?=";
        start = end;
    }
    return out;
}

MailResult sendMail(const MailEndpoint& endpoint, const MailMessage& message) {
    // The settings are checked before any connection, so a bad value is reported by name instead
    // of as a transport error.
    if (!plainHost(endpoint.server)) return {false, "neplatný název serveru \"" + endpoint.server + "\""};
    if (!plainAddress(endpoint.from)) return {false, "neplatná adresa odesílatele \"" + endpoint.from + "\""};
    if (!plainAddress(endpoint.to)) return {false, "neplatná adresa příjemce \"" + endpoint.to + "\""};

    initialiseCurlOnce();
    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl) return {false, "knihovnu pro odeslání nelze inicializovat"};
    CURL* c = curl.get();

    const bool implicitTls = endpoint.tls == MailTls::Implicit;
    const std::string url =
        std::string(implicitTls ? "smtps://" : "smtp://") + endpoint.server + ":" + std::to_string(endpoint.port);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Both StartTls and Implicit map to CURLUSESSL_ALL; only None lets the dialogue run without
    // TLS.
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     static_cast<long>(endpoint.tls == MailTls::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    // Connecting and every answer of the dialogue have their time; the upload of a large log
    // has none as a whole, but ends when nothing moves for the transfers' silence limit.
    const long timeout = static_cast<long>(endpoint.timeout.count());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    // This timeout takes whole seconds, so it is rounded up from milliseconds with a floor of one:
    // 30000 ms gives 30 s, 1500 ms gives 2 s, and 0 gives 1 s.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, (timeout + 999) / 1000));
    // A limit of one byte per second over silenceSeconds ends the transfer only when nothing at
    // all moves for that long.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(endpoint.silenceSeconds));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    char reason[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, reason);
    // An empty user means no login; the password is set only together with a user.
    if (!endpoint.user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, endpoint.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, endpoint.password.c_str());
    }

    const std::string sender = "<" + endpoint.from + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, sender.c_str());
    CurlLines recipients;
    CurlLines headers;
    // add fails only when the list cannot grow, hence the memory message.
    if (!recipients.add("<" + endpoint.to + ">") || !headers.add(dateHeader()) ||
        !headers.add("From: " + endpoint.from) || !headers.add("To: " + endpoint.to) ||
        !headers.add("Subject: " + encodedHeaderText(message.subject)))
        return {false, "nedostatek paměti"};
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    // With a MIME body on SMTP, libcurl sends these lines as the message's headers.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    CurlPtr<curl_mime> mime(curl_mime_init(c));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    curl_mime_data(text, message.body.data(), message.body.size());
    curl_mime_type(text, "text/plain; charset=UTF-8");
    // Quoted-printable keeps the UTF-8 body within mail's line and character limits, while the
    // attachment's arbitrary bytes go as base64.
    curl_mime_encoder(text, "quoted-printable");
    if (message.attachment) {
        curl_mimepart* file = curl_mime_addpart(mime.get());
        curl_mime_data(file, message.attachment->bytes.data(), message.attachment->bytes.size());
        curl_mime_filename(file, message.attachment->fileName.c_str());
        curl_mime_type(file, message.attachment->contentType.c_str());
        curl_mime_encoder(file, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode rc = curl_easy_perform(c);
    // On failure, the generic text for the code comes first, followed by libcurl's detailed reason
    // when it wrote one.
    if (rc == CURLE_OK) return {true, {}};
    std::string error = curl_easy_strerror(rc);
    if (reason[0] != '\0') error += " (" + std::string(reason) + ")";
    return {false, error};
}

}  // namespace vz
