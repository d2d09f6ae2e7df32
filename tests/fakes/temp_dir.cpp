#include "fakes/temp_dir.h"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

#include <unistd.h>

#include "support/file_utils.h"
#include "support/log_encoding.h"

namespace vz::test {

TempDir::TempDir(const std::string& nameEnd) {
    static std::atomic<int> counter{0};
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    path_ = base / pathFromUtf8("vz-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                                std::to_string(rd()) + (nameEnd.empty() ? "" : "-" + nameEnd));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests make files read-only; give the owner write access back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + utf8Of(file));
    out << content;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path TempDir::operator/(const std::string& name) const { return path_ / pathFromUtf8(name); }

void TempDir::write(const std::string& name, const std::string& content) const { writeFile(*this / name, content); }

std::string TempDir::read(const std::string& name) const { return readFile(*this / name); }

std::string TempDir::readLog(const std::string& name) const { return fromLogEncoding(read(name)); }

}  // namespace vz::test
