#pragma once
#include <string>

namespace vz {

// The named phases of a run. The log writes a phase's start ("Z-" + its name) and its end
// ("K-" + its name); the run report lists the phases of each database by these names.
enum class Phase {
    ObjectsDropped,            // "Rušení procedure,triger,view,function"
    SourcesCollected,          // "Rušení 1"
    ObjectListDropped,         // "Rušení 2"
    ScriptsBefore,             // "Script pred"
    ConstraintsSwitchedOff,    // "Vypnutí constrainst"
    DataLossCheck,             // "Kontrola ztráty dat"
    RestoreAfterStop,          // "Obnova objektů a constraints po přerušení"
    ScriptsAfter,              // "Script po"
    Synonyms,                  // "Instalace synonyms": its end line starts with a small "k-"
    Views,                     // "Instalace view"
    Procedures,                // "Instalace procedur"
    ActionScripts,             // "Akce_C09182"
    Triggers,                  // "Instalace triger"
    ConstraintsSwitchedOn,     // "Zapnutí a instalace constrainst"
    ConstraintCapture,         // "Natažení constraint"
    InvalidConstraintsDropped, // "VymazNeplatneConstraints"
    InstallDatabaseRestore,    // the restore statement itself
    Preview,                   // "Náhled změn databáze " + the database
};

// A phase as the observers are told of it: what runs, and for the phases named after what
// they work on (the restore statement, the previewed database) that subject.
struct RunPhase {
    Phase phase;
    std::string subject;

    // The phase's name in the log and in the run report.
    std::string name() const;
    // The log's mark of the phase's end: 'K', or 'k' where the log has always written that.
    char endMark() const;

    bool operator==(const RunPhase&) const = default;
};

}  // namespace vz
