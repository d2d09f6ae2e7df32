#pragma once

namespace vz {
class Installer;
}

namespace vz::ui {

class MainWindow;

// Connects the window's buttons, actions and events to the operations of core. The one
// place where a control meets its handler.
void connectHandlers(MainWindow& window, Installer& installer);

}  // namespace vz::ui
