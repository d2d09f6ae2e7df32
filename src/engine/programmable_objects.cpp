/*
 * Drops the target database's procedures, views, triggers and functions before a reinstallation
 * and creates them again afterwards from the install database's scripts. TvorbaVsechObjektu fills
 * the global temporary tables ##OBJECT and ##coment on the target connection. It stores each
 * object's joined source and drop statement in ##OBJECT, drops the objects in trideni, ID order,
 * runs the first group of scripts and removes the temporary tables. Nasazenivseho then runs
 * createObjects, which reads REI_INSTALSCRIPT through ADC_INSTAL and installs synonyms, views,
 * procedures, the action scripts and triggers in that order. Afterwards it switches constraints
 * on, runs the final scripts and denies PUBLIC rights. objectsMissing_ is true from the drop until
 * the triggers are installed.
 */
#include "engine/programmable_objects.h"

#include <map>

#include "constraints/constraint_switching.h"
#include "engine/script_runner.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"
#include "support/ui_port.h"

namespace vz {

namespace {

// The objects a reinstallation drops: procedures, views, triggers, scalar and inline functions,
// except the server's own and those the customer keeps in C09180.
const char* const kDroppedObjects =
    "(convert(nchar(2), o.xtype) = 'P' or convert(nchar(2), o.xtype) = 'V' or convert(nchar(2), "
    "o.xtype) = 'TR'  or  convert(nchar(2), o.xtype) = 'FN' or convert(nchar(2), o.xtype) = 'IF') and category = 0 "
    "and left(name,3) <> 'SYS'  AND NOT EXISTS(SELECT 1 FROM C09180 c80 WHERE c80.name = O.NAME)  order by O.ID";

// The text columns start empty for collectSources to fill. trideni gives views 1, procedures 2 and
// triggers 3, while functions get NULL, which SQL Server sorts first in ascending order.
const std::string kObjectTable =
    std::string("select Name,cast('' as ntext) as text,cast('' as ntext) as textCreate,cast('' as ntext) as textAlter, "
                "trideni = case when convert(nchar(2), o.xtype) = 'P' then 2 when convert(nchar(2), o.xtype) = 'V' "
                "then 1 when convert(nchar(2), o.xtype) = 'TR' then 3 end, ID,convert(nchar(2), o.xtype) as "
                "TYPOBJEKTU into ##OBJECT from sysobjects o where ") +
    kDroppedObjects;

// This filters neither category nor SYS names, so ##coment may hold pieces of objects not in
// ##OBJECT. collectSources looks pieces up only by the IDs of ##OBJECT.
const char* const kComentTable =
    "select Object_Name(O.Id) as ObjectName,cast(Text as ntext) as Text,c.ID,colid into ##coment from "
    "dbo.syscomments c, dbo.sysobjects o     where o.id = c.id and (convert(nchar(2), o.xtype) = 'P' or "
    "convert(nchar(2), o.xtype) = 'V' or convert(nchar(2), o.xtype) = 'TR' or  convert(nchar(2), o.xtype) = 'FN' "
    "or  convert(nchar(2), o.xtype) = 'IF' )  AND NOT EXISTS(SELECT 1 FROM C09180 c80 WHERE c80.name = o.NAME)  "
    "order by c.number, c.colid ";

// Each script column is cast to nvarchar(max) so it reads as one string.
const char* const kInstalScripts =
    "select REI_INSTALSCRIPT_ID,  IPROCEDURE = cast(IPROCEDURE as nvarchar(max)),ITRIGER = cast(ITRIGER as "
    "nvarchar(max)),ICONSTRAINTS = cast(ICONSTRAINTS as nvarchar(max)),IVIEW = cast(IVIEW as "
    "nvarchar(max)),ISYNONYMS = cast(ISYNONYMS as nvarchar(max))\r\nfrom REI_INSTALSCRIPT\r\n\r\n";

// Strips leading and trailing bytes up to space. The nchar(2) type column pads 'P' to 'P ', and
// kindWord compares exact strings.
std::string trimmedOfControlChars(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.substr(begin, end - begin);
}

// Any other type gives an empty word, so dropStatement returns empty and the object is skipped.
std::string kindWord(const std::string& type) {
    if (type == "FN" || type == "IF") return "function";
    if (type == "V") return "VIEW";
    if (type == "P") return "procedure";
    if (type == "TR") return "trigger";
    return {};
}

}  // namespace

std::string ProgrammableObjects::droppedObjectsQuery() {
    return std::string("select Name,convert(nchar(2), o.xtype) as TYPOBJEKTU from sysobjects o where ") +
           kDroppedObjects;
}

std::string ProgrammableObjects::installScriptsQuery() { return kInstalScripts; }

std::string ProgrammableObjects::dropStatement(const std::string& type, const std::string& name) {
    const std::string word = kindWord(type);
    if (word.empty()) return {};
    // The name comes from the customer database: written as an identifier, never as SQL.
    return "if Object_ID(" + quoteLiteral(name) + ")> 0  drop " + word + " " + quoteIdentifier(name);
}

// Each table is dropped only when it exists in tempdb. Global temporary tables outlive the
// statement, so leftovers are removed before the tables are made again.
void ProgrammableObjects::dropTemporaryTables() {
    db::Connection& data = *state_.target.ADC_data;
    for (const char* table : {"coment", "object"})
        sql_._SQLExec(data, std::string("if object_ID(") + "'tempdb..##" + table + "'" + ")<>0 drop table " + "##" +
                                    table);
}

void ProgrammableObjects::collectSources() {
    progress_.phaseStarted({Phase::SourcesCollected});
    // Each object's pieces of source, in the order of their pieces (`colid`).
    std::map<long long, std::string> sources;
    // Pieces are appended per object ID. They join in order only because ADS_coment is read
    // ordered by ID and colid. Without ##coment every source stays empty.
    if (ADS_coment)
        for (ADS_coment->first(); !ADS_coment->eof(); ADS_coment->next())
            sources[ADS_coment->field("ID").asInt()] += ADS_coment->field("Text").asString();

    const int n = ADS_Object->recordCount();
    int k = 1;
    for (ADS_Object->first(); !ADS_Object->eof(); ADS_Object->next()) {
        const long long id = ADS_Object->field("ID").asInt();
        const std::string name = ADS_Object->field("Name").asString();
        // operator[] adds an empty entry for an object without pieces, so its text is empty.
        const std::string text = sources[id];
        // textCreate holds the drop statement and textAlter the source, each followed by a go
        // separator. quoteLiteral embeds all three texts in the update as string literals.
        const std::string textCreate = dropStatement(trimmedOfControlChars(ADS_Object->field("TYPOBJEKTU").asString()), name) + "\r\n go";
        const std::string textAlter = text + "\r\n go";
        sql_._SQLExec(*state_.target.ADC_data, "update ##OBJECT set text = " + quoteLiteral(text) +
                                                    ", textCreate = " + quoteLiteral(textCreate) +
                                                    ", textAlter = " + quoteLiteral(textAlter) +
                                                    " where ID = " + std::to_string(id));
        ++k;
        progress_.reached(ProgressStep::SourcesCollected, k, n);
    }
    progress_.phaseEnded({Phase::SourcesCollected});
}

void ProgrammableObjects::dropObjects() {
    progress_.phaseStarted({Phase::ObjectListDropped});
    ui_.processEvents();
    const int n = ADS_Object->recordCount();
    int k = 1;
    for (ADS_Object->first(); !ADS_Object->eof(); ADS_Object->next()) {
        // An empty statement, from a type kindWord does not know, is skipped.
        const std::string statement =
            dropStatement(trimmedOfControlChars(ADS_Object->field("TYPOBJEKTU").asString()), ADS_Object->field("Name").asString());
        if (!statement.empty()) exec_._updateSqlWorkI(*state_.target.ADC_data, statement);
        ++k;
        progress_.reached(ProgressStep::ObjectListDropped, k, n);
    }
    progress_.phaseEnded({Phase::ObjectListDropped});
}

void ProgrammableObjects::TvorbaVsechObjektu() {
    Trace trace(log_, "TFrm_srvMain.TvorbaVsechObjektu");
    progress_.status(" Rušení procedure,triger,view,function ");
    progress_.phaseStarted({Phase::ObjectsDropped});
    // Result sets from an earlier call are released before their tables are dropped and filled
    // again.
    ADS_coment.reset();
    ADS_Object.reset();
    dropTemporaryTables();

    db::Connection& data = *state_.target.ADC_data;
    // Each table must exist before it is opened, and both before collectSources reads them.
    sql_._SQLExec(data, kObjectTable);
    ADS_Object = sql_._SQLOpen(data, std::string("select * from ##Object order by ") + "trideni,ID");
    sql_._SQLExec(data, kComentTable);
    // Rows come back in no particular order without ORDER BY, whatever order filled the table: a
    // module longer than one piece must be joined in the order of its pieces.
    ADS_coment = sql_._SQLOpen(data, "select * from ##coment order by ID, colid");

    // When ##OBJECT cannot be opened nothing is dropped, but the first scripts still run.
    if (ADS_Object) {
        collectSources();
        // Set before any drop, so it is already true if a drop fails partway. functionDependents_
        // is emptied before the functions go.
        objectsMissing_ = true;
        functionDependents_.clear();
        dropObjects();
    }
    progress_.phaseEnded({Phase::ObjectsDropped});
    progress_.phaseStarted({Phase::ScriptsBefore});
    const ProgressPlace scripts = progressPlace(ProgressStep::ScriptsBefore);
    // Group 1 of the scripts runs within the progress range reserved for ScriptsBefore.
    scripts_.RunScript(1, scripts.first, scripts.last());
    dropTemporaryTables();
    progress_.phaseEnded({Phase::ScriptsBefore});
}

std::string ProgrammableObjects::UpravText(const std::string& Slist, const std::string& verze) {
    Trace trace(log_, "TFrm_srvMain.UpravText");
    (void)verze;
    return Slist;
}

std::string ProgrammableObjects::instalScript(const std::string& field) const {
    // Empty when the install scripts could not be read or have no row, so a missing script runs as
    // an empty text.
    if (!ADS_INSTAL || ADS_INSTAL->eof()) return {};
    return ADS_INSTAL->field(field).asString();
}

void ProgrammableObjects::runObjectScript(const std::string& field, ProgressStep step) {
    const std::string script = UpravText(instalScript(field), "");
    scripts_.parserSQL(script, progressPlace(step).width, false);
}

void ProgrammableObjects::createObjects() {
    Progress& progress = progress_;
    ADS_INSTAL.reset();
    ADS_INSTAL = sql_._SQLOpen(*state_.ADC_INSTAL, kInstalScripts);

    progress.status(" Instalace synonyms");
    progress.phaseStarted({Phase::Synonyms});
    runObjectScript("ISYNONYMS", ProgressStep::Synonyms);
    progress.phaseEnded({Phase::Synonyms});

    progress.status(" Instalace view");
    progress.phaseStarted({Phase::Views});
    progress.reached(ProgressStep::Views);
    runObjectScript("IVIEW", ProgressStep::Views);
    progress.phaseEnded({Phase::Views});
    progress.reached(ProgressStep::ViewsInstalled);

    progress.status(" Instalace procedur");
    progress.phaseStarted({Phase::Procedures});
    const std::string procedures = instalScript("IPROCEDURE");
    ui_.processEvents();
    // Procedures skip UpravText and are the only group parsed with true as the third argument.
    scripts_.parserSQL(procedures, progressPlace(ProgressStep::Procedures).width, true);
    // The functions are back: what was bound to them comes back too.
    functionDependents_.restore();
    progress.phaseEnded({Phase::Procedures});

    // Action scripts run once procedures and functions exist, before triggers are created.
    Akce_C09182();

    progress.status(" Instalace triger");
    progress.phaseStarted({Phase::Triggers});
    runObjectScript("ITRIGER", ProgressStep::Triggers);
    progress.reached(ProgressStep::TriggersInstalled);
    progress.phaseEnded({Phase::Triggers});
    // Cleared only after the triggers, the last group. An exception earlier leaves it true.
    objectsMissing_ = false;
}

void ProgrammableObjects::Nasazenivseho() {
    Trace trace(log_, "TFrm_srvMain.Nasazenivseho");
    Progress& progress = progress_;
    createObjects();

    progress.status("Zapnutí a instalace constrainst");
    progress.phaseStarted({Phase::ConstraintsSwitchedOn});
    // Constraints are switched on only after every object group has been installed.
    constraints_.ZapniConstraints();
    progress.phaseEnded({Phase::ConstraintsSwitchedOn});
    progress.reached(ProgressStep::ConstraintsSwitchedOn);

    const ProgressPlace scripts = progressPlace(ProgressStep::FinalScripts);
    scripts_.RunScript(3, scripts.first, scripts.last());

    progress.status(" Zruseni práv pro role PUBLIC");
    progress.reached(ProgressStep::PublicRightsRevoked);
    // Runs last, after the final scripts, so the denials meet every object created by then.
    ZruseniPublic();
}

void ProgrammableObjects::Akce_C09182() {
    progress_.phaseStarted({Phase::ActionScripts});
    auto actions = sql_._SQLOpen(*state_.target.ADC_data, kActionScriptsQuery);
    if (actions) {
        for (actions->first(); !actions->eof(); actions->next()) {
            const std::string script = actions->field("SQL").asString();
            // Errors of the customer's own scripts are neither shown nor counted.
            const auto silenced = progress_.silenceErrors();
            scripts_.parserSQL(script, progressPlace(ProgressStep::ActionScripts).width, false);
        }
        Nuluj(actions);
    }
    progress_.phaseEnded({Phase::ActionScripts});
}

void ProgrammableObjects::ZruseniPublic() {
    Trace trace(log_, "TFrm_srvMain.ZruseniPublic");
    // Each row is a DENY statement built on the install database from REI_ZAKOBJEKTY's OBJEKT,
    // then run on the target as it stands.
    auto denials = sql_._SQLOpen(*state_.ADC_INSTAL,
                                 "select ' DENY ALL ON '+OBJEKT +' TO public ' from REI_ZAKOBJEKTY");
    // Nothing is denied when the list cannot be opened.
    if (!denials) return;
    for (denials->first(); !denials->eof(); denials->next())
        exec_._updateSqlWorkI(*state_.target.ADC_data, denials->field(0).asString());
    Nuluj(denials);
}

}  // namespace vz
