#pragma once
#include <memory>
#include <string>

#include "db/result_set.h"
#include "engine/function_dependents.h"
#include "run/progress_table.h"

namespace vz {

struct RunState;
class Log;
class Ui;
class SqlHelpers;
class StatementRunner;
class Progress;
class ScriptRunner;
class ConstraintSwitching;

// The programmable objects of the customer database (procedures, views, triggers, functions,
// synonyms): dropped at the start of a database's reinstallation and created again from the
// install database's scripts at its end.
class ProgrammableObjects {
public:
    ProgrammableObjects(RunState& state, Log& log, Ui& ui, SqlHelpers& sql, StatementRunner& exec, Progress& progress,
                        ScriptRunner& scripts, ConstraintSwitching& constraints)
        : state_(state), log_(log), ui_(ui), sql_(sql), exec_(exec), progress_(progress), scripts_(scripts),
          constraints_(constraints), functionDependents_(state, log, sql, exec) {}
    ProgrammableObjects(const ProgrammableObjects&) = delete;
    ProgrammableObjects& operator=(const ProgrammableObjects&) = delete;

    // Drops every object the customer has not kept in `C09180`, then runs the "before" update
    // scripts while `##OBJECT` and `##coment` describe what was dropped.
    void TvorbaVsechObjektu();
    // Synonyms, views, procedures (on the workers), the customer's actions, triggers,
    // constraints, the "end" update scripts and the rights taken from public.
    void Nasazenivseho();
    // The object steps of `Nasazenivseho`: synonyms, views, procedures, the customer's actions
    // and triggers, from a fresh read of the install scripts.
    void createObjects();
    // The objects were dropped and have not been created again since.
    bool objectsMissing() const { return objectsMissing_; }
    // A copy of a script (its lines in the same order); the version does not change it.
    std::string UpravText(const std::string& Slist, const std::string& verze);
    // The customer's action scripts of `C09182`, their errors silenced.
    void Akce_C09182();
    // Denies public every object of `REI_ZAKOBJEKTY`.
    void ZruseniPublic();

    // The statement that drops an object of the given two-character type ("P", "V", "TR",
    // "FN", "IF"); empty for any other type.
    static std::string dropStatement(const std::string& type, const std::string& name);
    // Name and two-character type of every object the removal drops, in the order it drops them.
    static std::string droppedObjectsQuery();
    // The first row of it holds the object scripts (`ADS_INSTAL`).
    static std::string installScriptsQuery();
    // The customer's action scripts.
    static constexpr const char* kActionScriptsQuery = "select * from C09182";

private:
    void dropTemporaryTables();
    // First pass: each object's source text and its drop and re-create texts into `##OBJECT`.
    void collectSources();
    // Second pass: the drops.
    void dropObjects();
    // One phase's object script from the first row of `ADS_INSTAL`.
    void runObjectScript(const std::string& field, ProgressStep step);
    std::string instalScript(const std::string& field) const;

    RunState& state_;
    Log& log_;
    Ui& ui_;
    SqlHelpers& sql_;
    StatementRunner& exec_;
    Progress& progress_;
    ScriptRunner& scripts_;
    ConstraintSwitching& constraints_;
    std::unique_ptr<db::ResultSet> ADS_Object;
    std::unique_ptr<db::ResultSet> ADS_coment;
    std::unique_ptr<db::ResultSet> ADS_INSTAL;
    bool objectsMissing_ = false;
    FunctionDependents functionDependents_;
};

}  // namespace vz
