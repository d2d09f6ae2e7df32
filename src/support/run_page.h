#pragma once
#include <string>
#include <vector>

namespace vz {

// How the errors of a reinstallation are reported: in boxes, or into the log alone.
enum class ErrorMode { boxes, logOnly };

// The reinstallation's page: the databases of the run, the one being worked on, the progress
// bar and the status line, the error mode and the buttons that start the run or go back.
class RunPage {
public:
    virtual ~RunPage() = default;
    virtual void showPlannedDatabases(const std::vector<std::string>& databases) = 0;
    virtual void showDatabase(const std::string& name) = 0;
    // Position of the bar, 0 to 100.
    virtual void showPosition(int position) = 0;
    virtual void showStatus(const std::string& text) = 0;
    virtual void showErrorMode(ErrorMode mode) = 0;
    virtual void allowRun(bool allowed) = 0;
    virtual void allowBack(bool allowed) = 0;
    // The link to the run's log, shown once a run has ended.
    virtual void offerLog() = 0;
};

}  // namespace vz
