#pragma once
#include <string>

namespace vz {

struct RunState;
class Log;
class Ui;
class StatementRunner;

// Progress bar, status line and the error report of a run.
class Progress {
public:
    Progress(RunState& state, Log& log, Ui& ui, StatementRunner& exec)
        : state_(state), log_(log), ui_(ui), exec_(exec) {}

    // Moves `Prg` and publishes the position in the run lock's row (once per distinct position).
    void pozice(int position);
    // Reports an error of the run: first error kept, log-only mode honoured.
    void _error(const std::string& Nadpis, const std::string& Hlaseni, bool log);
    // The error-mode choice `RG_Hlaseni` was clicked.
    void RG_HlaseniClick();
    // Status line `L_Hlaseni`.
    void status(const std::string& text);

private:
    RunState& state_;
    Log& log_;
    Ui& ui_;
    StatementRunner& exec_;
};

}  // namespace vz
