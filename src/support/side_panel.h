#pragma once
#include <string>

namespace vz {

// What the server's installation needs of Windows, each on a line of the side panel.
enum class Prerequisite { windowsInstaller, powerShell, netFramework };

// The side panel: the server logged in to, this computer and its system, the log's folder.
class SidePanel {
public:
    virtual ~SidePanel() = default;
    // The server's name and version (empty: none yet).
    virtual void showServer(const std::string& name, const std::string& version) = 0;
    virtual void showComputer(const std::string& name) = 0;
    virtual void showLogFolder(const std::string& folder) = 0;
    // The processor's and the system's width as told ("64bit").
    virtual void showProcessorWidth(const std::string& width) = 0;
    virtual void showSystemWidth(const std::string& width) = 0;
    virtual void showSystemName(const std::string& name) = 0;
    // A prerequisite's line: not shown at all (no Windows), left empty, or its state, `missing` in
    // the warning colour.
    virtual void hidePrerequisite(Prerequisite prerequisite) = 0;
    virtual void clearPrerequisite(Prerequisite prerequisite) = 0;
    virtual void showPrerequisite(Prerequisite prerequisite, const std::string& text, bool missing) = 0;
    // The computer's facts, hidden while a reinstallation works.
    virtual void showComputerFacts(bool shown) = 0;
};

}  // namespace vz
