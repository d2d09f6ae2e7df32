#include "support/atomic_file.h"

#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/new_private_file.h"
#include "platform/system_error_text.h"
#include "platform/windows_security.h"
#include "support/file_utils.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vz {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& file, const std::string& why) {
    throw std::system_error(std::make_error_code(std::errc::io_error),
                            "Nelze zapisovat do souboru " + utf8Of(file) + ": " + why);
}

// The new content of `file`, written into a new private file of its own beside it (a name taken
// by someone else, a planted file or link included, is never opened: the next one is tried);
// `commit` puts it in the file's place. Uncommitted, it is removed on every way out.
class ReplacementFile {
public:
    explicit ReplacementFile(const fs::path& file) : file_(file) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            name_ = uniquePartialName(file);
            out_.emplace(name_);
            if (out_->isOpen() || !out_->nameTaken()) break;
        }
        if (!out_->isOpen()) fail(file_, out_->error());
        created_ = true;
    }
    ~ReplacementFile() {
        out_.reset();
        std::error_code ignored;
        if (created_ && !committed_) fs::remove(name_, ignored);
    }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    void write(std::string_view content) {
        if (!out_->write(content.data(), content.size())) fail(file_, out_->error());
    }

    void commit() {
        if (!out_->close()) fail(file_, out_->error());
        keepModeOfExisting();
        moveIntoPlace();
        committed_ = true;
    }

private:
#ifdef _WIN32
    // An existing file keeps who may use it; a new one stays its owner's only. Where the file
    // system keeps no access lists (FAT, some shares) there is nothing to keep: the content
    // still goes in, as its owner's.
    void keepModeOfExisting() {
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(file_, ec))) copyAccessList(file_, name_);
    }
    void moveIntoPlace() {
        if (!::MoveFileExW(name_.c_str(), file_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            fail(file_, systemErrorText(static_cast<int>(::GetLastError())));
    }
#else
    // An existing regular file keeps its mode; a link in its place is replaced, not followed.
    void keepModeOfExisting() {
        struct stat existing {};
        if (::lstat(file_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
            ::chmod(name_.c_str(), existing.st_mode & 07777) != 0)
            fail(file_, std::generic_category().message(errno));
    }
    void moveIntoPlace() {
        if (::rename(name_.c_str(), file_.c_str()) != 0) fail(file_, std::generic_category().message(errno));
        // The rename itself is made durable with the folder's entry.
        const fs::path folder = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
#endif

    fs::path file_;
    fs::path name_;
    std::optional<NewPrivateFile> out_;
    bool created_ = false;
    bool committed_ = false;
};

}  // namespace

void replaceFileContent(const fs::path& file, std::string_view content) {
    ReplacementFile replacement(file);
    replacement.write(content);
    replacement.commit();
}

void replaceFileWithCopyOf(const fs::path& file, const fs::path& source) {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), utf8Of(source));
    ReplacementFile replacement(file);
    std::vector<char> block(1 << 20);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        replacement.write(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (in.bad()) throw std::system_error(std::make_error_code(std::errc::io_error), utf8Of(source));
    replacement.commit();
}

}  // namespace vz
