#pragma once
#include <optional>
#include <string>

#include "run/outcome.h"

namespace vz {

struct RunState;
class Log;
struct Settings;
class Ui;
class Operator;
class SqlHelpers;
class Progress;
class KwLib;
class Credentials;
class ConnectedUsers;
class BackupHandover;
namespace db { class ResultSet; }

// Preparation of the install database: found or created on the server, everybody else
// disconnected, restored from the install backup beside the program (handed to a server on
// another computer through its folder), `ADC_INSTAL` connected. Done once per program run.
class InstallDatabase {
public:
    InstallDatabase(RunState& state, Log& log, const Settings& settings, Ui& ui, Operator& person, SqlHelpers& sql,
                    Progress& progress,
                    KwLib& kwlib, Credentials& credentials, ConnectedUsers& users, BackupHandover& handover)
        : state_(state), log_(log), settings_(settings), ui_(ui), person_(person), sql_(sql), progress_(progress),
          kwlib_(kwlib),
          credentials_(credentials), users_(users), handover_(handover) {}
    InstallDatabase(const InstallDatabase&) = delete;
    InstallDatabase& operator=(const InstallDatabase&) = delete;

    // Done when the install database is ready and `ADC_INSTAL` is connected to it.
    Outcome ObnovaDat();

    // The install backup: unpacked from "ZDATA_INSTAL.ZIP" when it is there, else the
    // configured file, else "ZDATA_INSTAL.DAT", beside the program. Nothing when the archive is
    // there but cannot be unpacked: a backup left from an earlier unpack must not stand in for it.
    std::optional<std::string> installBackupFile();
    // Why the kit cannot be unpacked: it is an archive and the work folder could not be used.
    // Empty when it can, or needs no unpacking.
    std::string unpackingProblem() const;

private:
    // Name of the first prefixed database that carries the marker table; empty when none.
    std::string findInstallDatabase(db::ResultSet& databases);
    // Makes room for a new, empty install database; false when the operator refuses.
    bool createInstallDatabase(db::ResultSet& databases);
    void disconnectSessions();

    RunState& state_;
    Log& log_;
    const Settings& settings_;
    Ui& ui_;
    Operator& person_;
    SqlHelpers& sql_;
    Progress& progress_;
    KwLib& kwlib_;
    Credentials& credentials_;
    ConnectedUsers& users_;
    BackupHandover& handover_;
};

}  // namespace vz
