#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os.h"

namespace vz {

class Log;
class Ui;

// The support library's routines that trace or need the operating system: unpacking archives,
// deleting files and folder contents, starting programs, the registry and file versions.
// Their trace lines keep the library's own labels ("Z funkce KW_Lib._DeleteFile").
class KwLib {
public:
    KwLib(Log& log, Ui& ui, Os& os) : log_(log), ui_(ui), os_(os) {}

    // The machine's first IPv4 address, or "127.0.0.1" when it has none.
    std::string _LocalIP();

    // Extracts every entry matching one of the masks ("*.*" matches all) into `folder`, with the
    // stored folder names, overwriting existing files. Answers the number of files extracted,
    // or the archive library's error code negated.
    int _unZip(const std::string& archive, const std::string& folder, const std::vector<std::string>& masks);
    int _unZip(const std::string& archive, const std::string& folder, const std::string& mask);

    // Clears read-only (and the like) and deletes the file; whether it is gone.
    bool _DeleteFile(const std::string& file);
    // Deletes the content of `folder`; the folder itself stays. False at the first entry that
    // cannot be deleted, the remaining entries untouched.
    bool _DeleteTree(const std::string& folder);

    // Starts `program` with `commandLine` (an empty program: the command line names it), in the
    // working folder when given. A failed start is reported in an error box; with `wait` the
    // routine returns when the program has ended, showing `message` (when given) afterwards.
    void _ExecProgP(const std::string& program, const std::string& commandLine, const std::string& message,
                    Os::ProcessResult& processInformation, bool wait, const std::string& workingFolder);
    void _ExecProg(const std::string& program, const std::string& commandLine, const std::string& message,
                   bool wait, const std::string& workingFolder);

    // Registry, read-only, in the view a 32-bit program sees.
    bool RegKeyExists(const std::string& rootKey, const std::string& keyPath);
    // A text value under HKEY_LOCAL_MACHINE; when empty, the value "Version" of the subkey
    // "Client". A key that cannot be opened is logged and gives the empty text.
    std::string _GetValFromReg(const std::string& keyPath, const std::string& valueName);

    // The file version "a.b.c.d" of an executable; empty when it has no version resource.
    std::string _versionFile(const std::string& file);
    // Traced forms of the free routines of text_utils.h.
    std::string VersionString(std::uint32_t ms, std::uint32_t ls);
    std::string _PrevodDatumuSQL(double date);

private:
    bool removeFolder(const std::string& folder);

    Log& log_;
    Ui& ui_;
    Os& os_;
};

}  // namespace vz
