#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace vz {

struct RunState;
class Log;
struct Settings;
class Os;
class SqlHelpers;

// A backup that lies on this computer (the install kit's, the template), handed to the server
// that restores it. RESTORE reads the server's own disk: a server on another computer gets a
// copy in the folder that the configuration names for it (SLOZKAPROSERVER, a share that this
// computer writes and the server reads); without that folder the restore is refused before it
// changes anything. A server on this computer reads the file where it lies, under its service's
// own account: on Windows that account is given the right to read the file. All statements run
// on `ADC_master`.
class BackupHandover {
public:
    BackupHandover(RunState& state, Log& log, const Settings& settings, Os& os, SqlHelpers& sql)
        : state_(state), log_(log), settings_(settings), os_(os), sql_(sql) {}
    BackupHandover(const BackupHandover&) = delete;
    BackupHandover& operator=(const BackupHandover&) = delete;

    // Why the server cannot read a backup of this computer (it runs elsewhere and no folder is
    // set, or where it runs cannot be read); empty when it can, directly or through the folder.
    std::string problem();
    // Where the server reads a backup of this computer, or why it cannot be handed over.
    struct HandedOver {
        std::string path;      // the path the server reads
        std::string refusal;   // why not, in the operator's words; empty when handed over
        bool handedOver() const { return refusal.empty(); }
    };
    // The path under which the server reads `localFile`: the file itself when the server runs
    // here (its service's account may then read it), else its copy in the folder; or the refusal.
    HandedOver pathForServer(const std::string& localFile);

    // While it lives the copy that `pathForServer` left in the folder stays; then it is removed
    // (a backup of the kit is not left lying on a share).
    class CopyRemoval {
    public:
        explicit CopyRemoval(BackupHandover& handover) : handover_(handover) {}
        ~CopyRemoval() { handover_.removeCopy(); }
        CopyRemoval(const CopyRemoval&) = delete;
        CopyRemoval& operator=(const CopyRemoval&) = delete;

    private:
        BackupHandover& handover_;
    };

private:
    // The computer the server runs on, as it names itself; nothing when it cannot be read.
    std::optional<std::string> serverMachine();
    // Windows: the account of the local server's service gets the right to read `file`
    // (icacls); what could not be done is logged with its reason, the restore then tells the rest.
    void letServerRead(const std::string& file);
    void removeCopy();

    RunState& state_;
    Log& log_;
    const Settings& settings_;
    Os& os_;
    SqlHelpers& sql_;
    std::optional<std::filesystem::path> copy_;   // left in the folder by the last hand-over
};

}  // namespace vz
