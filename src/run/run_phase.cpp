/*
 * Turns a phase into the name that the log and the run report use. Most phases have a fixed name;
 * the restore and the preview build theirs from the subject. It also picks the letter that marks
 * the phase's end in the log.
 */
#include "run/run_phase.h"

namespace vz {

std::string RunPhase::name() const {
    switch (phase) {
    case Phase::ObjectsDropped: return "Rušení procedure,triger,view,function";
    case Phase::SourcesCollected: return "Rušení 1";
    case Phase::ObjectListDropped: return "Rušení 2";
    case Phase::ScriptsBefore: return "Script pred";
    case Phase::ConstraintsSwitchedOff: return "Vypnutí constrainst";
    case Phase::DataLossCheck: return "Kontrola ztráty dat";
    case Phase::RestoreAfterStop: return "Obnova objektů a constraints po přerušení";
    case Phase::ScriptsAfter: return "Script po";
    case Phase::Synonyms: return "Instalace synonyms";
    case Phase::Views: return "Instalace view";
    case Phase::Procedures: return "Instalace procedur";
    case Phase::ActionScripts: return "Akce_C09182";
    case Phase::Triggers: return "Instalace triger";
    case Phase::ConstraintsSwitchedOn: return "Zapnutí a instalace constrainst";
    case Phase::ConstraintCapture: return "Natažení constraint";
    case Phase::InvalidConstraintsDropped: return "VymazNeplatneConstraints";
    // The restore phase is named by its subject alone, the restore statement.
    case Phase::InstallDatabaseRestore: return subject;
    case Phase::Preview: return "Náhled změn databáze " + subject;
    }
    // Reached only for a value outside the enumeration; the subject then serves as the name.
    return subject;
}

// Only Synonyms ends with a lowercase mark; every other phase ends with 'K'.
char RunPhase::endMark() const { return phase == Phase::Synonyms ? 'k' : 'K'; }

}  // namespace vz
