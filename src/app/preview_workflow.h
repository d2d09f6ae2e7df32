#pragma once
#include <optional>
#include <string>

#include "engine/preview.h"

namespace vz {

struct RunState;
class Log;
class Ui;
class Selection;
class Progress;
class ReinstallPreview;
class InstallDatabase;
class Credentials;

// The preview of a reinstallation as the operator and the schedulers see it: "Náhled změn" on
// the choice page shows it in a window of its own; "/NAHLED" writes it and exits 0, or 9 when
// data would be lost. Every preview is written beside the log as HTML and JSON.
class PreviewWorkflow {
public:
    PreviewWorkflow(RunState& state, Log& log, Ui& ui, const Selection& selection, Progress& progress, ReinstallPreview& preview,
                    InstallDatabase& installDatabase, Credentials& credentials)
        : state_(state), log_(log), ui_(ui), selection_(selection), progress_(progress), preview_(preview),
          installDatabase_(installDatabase), credentials_(credentials) {}
    PreviewWorkflow(const PreviewWorkflow&) = delete;
    PreviewWorkflow& operator=(const PreviewWorkflow&) = delete;

    // "Náhled změn": the current database of the list.
    void previewCurrentDatabase();
    // "/NAHLED": the configured database; the window closes at the end.
    void runUnattended();

private:
    struct Written {
        Preview preview;
        std::string htmlFile;   // empty when the files could not be written
    };
    // Prepares the install database as a run does, connects the database and previews it;
    // nothing after a failure the operator (or the log) has been told of.
    std::optional<Written> previewOf(const std::string& database);

    RunState& state_;
    Log& log_;
    Ui& ui_;
    const Selection& selection_;
    Progress& progress_;
    ReinstallPreview& preview_;
    InstallDatabase& installDatabase_;
    Credentials& credentials_;
};

}  // namespace vz
