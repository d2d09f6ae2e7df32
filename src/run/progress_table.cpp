/*
 * Maps each progress step to its place on a bar that ends at 100, and turns the finished parts of
 * a stretch into an offset inside it. Progress adds the two to get the position it shows.
 */
#include "run/progress_table.h"

namespace vz {

ProgressPlace progressPlace(ProgressStep step) {
    constexpr int here = ProgressPlace::kWhereTheBarStands;
    switch (step) {
    case ProgressStep::Preparation: return {3, 0};
    // The run's start puts the bar back at 0, after the 3 of the preparation.
    case ProgressStep::InstallDatabaseReady: return {0, 0};
    case ProgressStep::SourcesCollected: return {5, 10};
    case ProgressStep::ObjectListDropped: return {10, 10};
    case ProgressStep::ScriptsBefore: return {31, 3};
    case ProgressStep::ObjectsDropped: return {26, 0};
    case ProgressStep::ConstraintsSwitchedOff: return {28, 0};
    case ProgressStep::RemovedTablesListed: return {29, 0};
    case ProgressStep::RemovedTablesDropped: return {31, 0};
    case ProgressStep::MissingTablesListed: return {32, 0};
    case ProgressStep::MissingTablesCreated: return {33, 0};
    case ProgressStep::LargeColumnIdsRebuilt: return {35, 0};
    case ProgressStep::CurrentColumnsRead: return {37, 0};
    case ProgressStep::RemovedColumnsListed: return {38, 0};
    case ProgressStep::RemovedColumnsDropped: return {39, 0};
    case ProgressStep::ChangedColumnsAltered: return {41, 0};
    case ProgressStep::MissingColumnsListed: return {42, 0};
    case ProgressStep::MissingColumnsAdded: return {50, 0};
    case ProgressStep::TemplateScriptRun: return {55, 0};
    case ProgressStep::TemplateRows: return {56, 10};
    case ProgressStep::ScriptsAfter: return {67, 4};
    // Only the width is fixed here; the stretch begins wherever the previous step left the bar.
    case ProgressStep::Synonyms: return {here, 1};
    case ProgressStep::Views: return {73, 7};
    case ProgressStep::ViewsInstalled: return {87, 0};
    case ProgressStep::Procedures: return {here, 10};
    case ProgressStep::ActionScripts: return {here, 5};
    case ProgressStep::Triggers: return {here, 2};
    case ProgressStep::TriggersInstalled: return {94, 0};
    case ProgressStep::ConstraintsSwitchedOn: return {95, 0};
    case ProgressStep::FinalScripts: return {96, 3};
    case ProgressStep::PublicRightsRevoked: return {100, 0};
    }
    // Reached only for a value outside the enumeration, since each listed step returns inside the
    // switch.
    return {here, 0};
}

int progressShare(double done, double total, int width) {
    // The percentage done divided by the percent per position: 3 of 4 done with width 4 gives 75 /
    // 25 = 3. The cast truncates, so the stretch's last position is reached only when done equals
    // total.
    return static_cast<int>(done / total * 100.0 / (100.0 / static_cast<double>(width)));
}

}  // namespace vz
