#include "fakes/smtp_responder.h"


#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vz::test {

namespace {

std::optional<std::string> readIfPresent(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace

namespace {

std::vector<std::string> smtpArguments(const std::string& folder, const SmtpResponder::Options& options) {
    std::vector<std::string> arguments{folder};
    if (options.refuseAuth) arguments.push_back("--refuse-auth");
    if (options.starttls) arguments.push_back("--starttls");
    if (options.silent) arguments.push_back("--silent");
    return arguments;
}

}  // namespace

SmtpResponder::SmtpResponder(Options options)
    : script_(VZ_TEST_SOURCE_DIR "/smtp/smtp_responder.py", smtpArguments(dir_.path().string(), options),
              "the SMTP responder") {}

std::vector<std::string> SmtpResponder::journal() const {
    return linesOf(readIfPresent(dir_ / "journal.txt").value_or(""));
}

bool SmtpResponder::received(const std::string& commandStart) const {
    for (const auto& line : journal())
        if (line.rfind(commandStart, 0) == 0) return true;
    return false;
}

std::vector<SmtpResponder::Message> SmtpResponder::messages() const {
    std::vector<Message> messages;
    for (int n = 1;; ++n) {
        const std::string prefix = "message-" + std::to_string(n);
        // All files of a message are written before the server accepts it.
        const auto raw = readIfPresent(dir_ / (prefix + ".eml"));
        const auto type = readIfPresent(dir_ / (prefix + ".type"));
        if (!raw || !type) break;
        Message m;
        m.raw = *raw;
        m.envelope = linesOf(readIfPresent(dir_ / (prefix + ".envelope")).value_or(""));
        m.from = readIfPresent(dir_ / (prefix + ".from")).value_or("");
        m.to = readIfPresent(dir_ / (prefix + ".to")).value_or("");
        m.subject = readIfPresent(dir_ / (prefix + ".subject")).value_or("");
        m.contentType = *type;
        m.body = readIfPresent(dir_ / (prefix + ".body")).value_or("");
        m.attachmentName = readIfPresent(dir_ / (prefix + ".attachment-name")).value_or("");
        m.attachment = readIfPresent(dir_ / (prefix + ".attachment"));
        messages.push_back(std::move(m));
    }
    return messages;
}

}  // namespace vz::test
