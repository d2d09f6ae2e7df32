#pragma once

namespace vz {
class WindowCommands;
}

namespace vz::ui {

class MainWindow;
class EngineOperations;

// Connects the window's buttons, actions and events to the operations of core. The one
// place where a control meets its handler. Long operations (anything that waits for the
// server) run on the engine thread through `operations`; while one runs, the handlers that
// would touch core from the window's thread do nothing, but for the log and the error mode.
void connectHandlers(MainWindow& window, WindowCommands& commands, EngineOperations& operations);

}  // namespace vz::ui
