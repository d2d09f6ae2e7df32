#pragma once
#include <string>

namespace vz {

// The download window (created and released through the Ui): the file that comes, how much of
// it has arrived, and whether the window shows.
class DownloadView {
public:
    virtual ~DownloadView() = default;
    virtual void showFile(const std::string& name) = 0;
    virtual void showPercent(int percent) = 0;
    virtual void showWindow(bool shown) = 0;
};

}  // namespace vz
