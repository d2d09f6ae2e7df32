#pragma once

namespace vz {

// The places of a reinstallation run on the progress bar: a step says which one it reached and
// the table gives the position, so that the bar's course is read in one place.
enum class ProgressStep {
    Preparation,              // the install database is being prepared
    InstallDatabaseReady,     // the run starts: the bar back at its beginning
    SourcesCollected,         // stretch: the sources of the dropped objects, row by row
    ObjectListDropped,        // stretch: the objects dropped, row by row
    ScriptsBefore,            // stretch: the update scripts run before the tables
    ObjectsDropped,
    ConstraintsSwitchedOff,
    RemovedTablesListed,
    RemovedTablesDropped,
    MissingTablesListed,
    MissingTablesCreated,
    LargeColumnIdsRebuilt,
    CurrentColumnsRead,
    RemovedColumnsListed,
    RemovedColumnsDropped,
    ChangedColumnsAltered,
    MissingColumnsListed,
    MissingColumnsAdded,
    TemplateScriptRun,
    TemplateRows,             // stretch: the rows of the template tables
    ScriptsAfter,             // stretch: the update scripts run after the tables
    Synonyms,                 // stretch from where the bar stands: the synonyms' script
    Views,                    // stretch: the views' script
    ViewsInstalled,
    Procedures,               // stretch from where the bar stands: the procedures' script
    ActionScripts,            // stretch from where the bar stands: each action script
    Triggers,                 // stretch from where the bar stands: the triggers' script
    TriggersInstalled,
    ConstraintsSwitchedOn,
    FinalScripts,             // stretch: the update scripts run last
    PublicRightsRevoked,
};

// Where a step puts the bar, and how far the bar moves on within the step (0: a single position).
struct ProgressPlace {
    // `first` of a step whose stretch starts wherever the bar stands.
    static constexpr int kWhereTheBarStands = -1;
    int first;
    int width;
    int last() const { return first + width; }
};

ProgressPlace progressPlace(ProgressStep step);

// How far into a stretch of `width` positions the bar is when `done` of `total` parts are done.
int progressShare(double done, double total, int width);

}  // namespace vz
