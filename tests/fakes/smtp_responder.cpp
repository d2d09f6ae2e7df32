#include "fakes/smtp_responder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vz::test {

namespace {

std::optional<std::string> readFile(const std::filesystem::path& file) {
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

SmtpResponder::SmtpResponder(Options options) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string program = VZ_TEST_SOURCE_DIR "/smtp/smtp_responder.py";
    const std::string folder = dir_.path().string();
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::vector<const char*> argv{python, program.c_str(), folder.c_str()};
    if (options.refuseAuth) argv.push_back("--refuse-auth");
    if (options.starttls) argv.push_back("--starttls");
    if (options.silent) argv.push_back("--silent");
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, python, &actions, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        throw std::runtime_error("the SMTP responder could not be started");
    }
    pid_ = pid;
    stdinFd_ = in[1];
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("the SMTP responder did not start: " + line);
    port_ = std::stoi(line.substr(5));
}

SmtpResponder::~SmtpResponder() {
    if (stdinFd_ >= 0) close(stdinFd_);   // the responder ends when its input closes
    if (pid_ > 0) {
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::vector<std::string> SmtpResponder::journal() const {
    return linesOf(readFile(dir_ / "journal.txt").value_or(""));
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
        const auto raw = readFile(dir_ / (prefix + ".eml"));
        const auto type = readFile(dir_ / (prefix + ".type"));
        if (!raw || !type) break;
        Message m;
        m.raw = *raw;
        m.envelope = linesOf(readFile(dir_ / (prefix + ".envelope")).value_or(""));
        m.from = readFile(dir_ / (prefix + ".from")).value_or("");
        m.to = readFile(dir_ / (prefix + ".to")).value_or("");
        m.subject = readFile(dir_ / (prefix + ".subject")).value_or("");
        m.contentType = *type;
        m.body = readFile(dir_ / (prefix + ".body")).value_or("");
        m.attachmentName = readFile(dir_ / (prefix + ".attachment-name")).value_or("");
        m.attachment = readFile(dir_ / (prefix + ".attachment"));
        messages.push_back(std::move(m));
    }
    return messages;
}

}  // namespace vz::test
