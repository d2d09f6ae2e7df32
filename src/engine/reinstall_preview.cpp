#include "engine/reinstall_preview.h"

#include <exception>
#include <functional>
#include <map>

#include "admin/backup.h"
#include "admin/compatibility_level.h"
#include "engine/column_definitions.h"
#include "engine/created_objects.h"
#include "engine/install_catalogue.h"
#include "engine/programmable_objects.h"
#include "engine/template_tables.h"
#include "engine/value_fit.h"
#include "run/run_state.h"
#include "support/clock.h"
#include "support/iso_time.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/text_utils.h"

namespace vz {

namespace {

int number(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

std::string textOf(const std::tm& t) {
    const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return std::to_string(t.tm_mday) + "." + std::to_string(t.tm_mon + 1) + "." + std::to_string(t.tm_year + 1900) +
           " " + two(t.tm_hour) + ":" + two(t.tm_min);
}

// The default's text as the copy of a rebuild puts it in place of a null ("('')" gives "''").
std::string innerDefault(const CatalogueColumn& row) {
    if (!row.DEFAULTTEXT || row.DEFAULTTEXT->size() < 2) return {};
    return row.DEFAULTTEXT->substr(1, row.DEFAULTTEXT->size() - 2);
}

// A column of the catalogue whose nulls a rebuild replaces: NOT NULL, stored, not an identity.
bool takesDefault(const CatalogueColumn& row) { return !row.COL_NULL && !row.COL_IDENTITY && row.iscomputed == 0; }

// "COLUMNPROPERTY(...)": 1 for a computed column of the table.
std::string computedFlag(const std::string& table, const std::string& column) {
    return "COLUMNPROPERTY(OBJECT_ID(" + quoteLiteral(quoteIdentifier(table)) + "), " + quoteLiteral(column) +
           ", 'IsComputed')";
}

}  // namespace

Preview ReinstallPreview::computeDataLoss() {
    Trace trace(log_, "TFrm_srvMain.computeDataLoss");
    Preview preview;
    preview.server = state_.FServer;
    preview.database = state_.target.name;
    const std::time_t moment = std::time(nullptr);
    preview.created = textOf(localTime(moment));
    preview.createdAt = isoLocalTime(moment);
    // The run stops before any change when the catalogue is empty; nothing is then at stake.
    preview.emptyCatalogue = differences_.emptyCatalogueTable();
    if (!preview.emptyCatalogue.empty()) return preview;
    tablesAndColumns(preview);
    countLosses(preview);
    return preview;
}

Preview ReinstallPreview::compute() {
    Trace trace(log_, "TFrm_srvMain.NahledZmen");
    Preview preview = computeDataLoss();
    RunState& s = state_;
    preview.versionNow = sql_._SQLText(*s.target.ADC_data, catalogue::kVersionStampQuery);
    preview.versionNew = sql_._SQLText(*s.ADC_INSTAL, catalogue::kVersionStampQuery);
    preview.newerInstalled = preview.versionNew < preview.versionNow;
    preview.backup = p_.backup.wanted();
    if (preview.backup) preview.backupFile = p_.backup.plannedFile();
    templateTables(preview);
    objects(preview);
    updateScripts(preview);
    return preview;
}

void ReinstallPreview::tablesAndColumns(Preview& preview) {
    RunState& s = state_;
    const std::string D = quoteIdentifier(s.target.name);
    const ColumnCatalogue& catalogue = p_.definitions.ADS_CreateTable();

    NameSet dropped, added;
    for (const auto& name : differences_.removedTables(D)) {
        preview.droppedTables.push_back({name});
        dropped.insert(name);
    }
    for (const auto& name : differences_.missingTables(D)) {
        preview.addedTables.push_back(name);
        added.insert(name);
    }
    const auto largeIds = differences_.largeColumnIdTables();

    // The current columns as the run lists them. The run fills them after it has dropped and
    // created tables; here those tables are left out of the lists instead.
    differences_.dropCurrentColumns();
    differences_.createCurrentColumns(s.FNAZEVINSTAL);
    differences_.fillCurrentColumns();

    for (const auto& [table, column] : differences_.removedColumns(D))
        if (!dropped.count(table)) preview.droppedColumns.push_back({table, column});

    NameSet changed;
    for (const ChangedColumn& c : differences_.changedColumns(D)) {
        const CatalogueColumn* row = catalogue.find(c.table, c.column);
        Preview::ChangedColumn entry{c.table, c.column,
                                     declarationText(c.current.type, number(c.current.length),
                                                     number(c.current.precision), number(c.current.scale))};
        entry.becomesComputed = row && row->iscomputed == 1;
        entry.after = !row ? c.catalogue.joined() : entry.becomesComputed ? "as " + row->VYPOCET : declarationText(*row);
        preview.changedColumns.push_back(std::move(entry));
        changed.insert(c.table + "." + c.column);
    }

    // What depends on a dropped or changed column is cleared and made again around the change;
    // what cannot be made again refuses the change, as the run decides it.
    std::vector<ColumnRef> goingColumns, alteredColumns;
    for (const auto& c : preview.droppedColumns) goingColumns.push_back({c.table, c.column});
    for (const auto& c : preview.changedColumns) alteredColumns.push_back({c.table, c.column});
    preview.refusedChanges = dependencies_.refusedChanges(alteredColumns, goingColumns);

    std::map<std::string, NameSet> missing;   // per table, the columns the run adds
    for (const auto& [table, column] : differences_.missingColumns(D)) {
        if (added.count(table)) continue;
        missing[foldName(table)].insert(column);
        bool unused = false;
        const CatalogueColumn* row = catalogue.find(table, column);
        preview.addedColumns.push_back({table, column, row ? ADS_CreateTableCalcFields(*row, false, unused) : ""});
    }

    for (const auto& table : largeIds) {
        Preview::Rebuild rebuild{table, "velký ColID"};
        const auto& adding = missing[foldName(table)];
        for (const CatalogueColumn* row : catalogue.tableColumns(table))
            if (takesDefault(*row) && !adding.count(row->COL_NAME))
                rebuild.columns.push_back({row->COL_NAME, innerDefault(*row)});
        preview.rebuilds.push_back(std::move(rebuild));
    }
    // Columns that become or stop being identity columns: their tables are rebuilt after the
    // nullability step, each table once.
    for (const auto& [table, column] : differences_.identityColumns(D)) {
        bool listed = false;
        for (const auto& r : preview.rebuilds) listed = listed || sameName(r.table, table);
        if (listed) continue;
        Preview::Rebuild rebuild{table, "identita"};
        const auto& adding = missing[foldName(table)];
        for (const CatalogueColumn* row : catalogue.tableColumns(table))
            if (takesDefault(*row) && !adding.count(row->COL_NAME))
                rebuild.columns.push_back({row->COL_NAME, innerDefault(*row)});
        preview.rebuilds.push_back(std::move(rebuild));
    }
    // Existing columns whose nullability differs; a changed column gets its nullability from its
    // new declaration unless nulls stand in the way (then its table is rebuilt too).
    for (const auto& [table, column] : differences_.nullabilityColumns(D)) {
        const CatalogueColumn* row = catalogue.find(table, column);
        if (!row) continue;
        Preview::Rebuild* rebuild = nullptr;
        for (auto& r : preview.rebuilds)
            if (sameName(r.table, table)) rebuild = &r;
        if (!rebuild) rebuild = &preview.rebuilds.emplace_back(Preview::Rebuild{table, "nullabilita"});
        else if (rebuild->reason != "nullabilita") continue;   // a large-ColID rebuild counts its columns already
        if (takesDefault(*row))
            rebuild->columns.push_back({row->COL_NAME, innerDefault(*row)});
        else if (changed.count(table + "." + column) == 0)
            rebuild->columns.push_back({row->COL_NAME, "", 0, false});
    }
    differences_.dropCurrentColumns();
}

long long ReinstallPreview::countOf(const std::string& statement) {
    try {
        const db::ResultSet rows = state_.target.ADC_data->query(statement);
        return rows.allRows().empty() ? 0 : rows.allRows().front().front().asInt();
    } catch (const db::ConnectionLostError&) {
        throw;
    } catch (const std::exception& e) {
        log_.line("Náhled změn: počet nelze zjistit: " + std::string(e.what()));
        return -1;
    }
}

void ReinstallPreview::countLosses(Preview& preview) {
    // Every count of one table in one statement: one pass over the table, and the number of
    // statements follows the tables that change, not the size of the database.
    struct Probe {
        std::string expression;
        std::function<void(long long)> store;
    };
    std::map<std::string, std::pair<std::string, std::vector<Probe>>> tables;
    const auto probe = [&](const std::string& table, std::string expression, std::function<void(long long)> store) {
        auto& entry = tables[foldName(table)];
        entry.first = table;
        entry.second.push_back({std::move(expression), std::move(store)});
    };
    const ColumnCatalogue& catalogue = p_.definitions.ADS_CreateTable();

    for (auto& t : preview.droppedTables) probe(t.name, "count_big(*)", [&t](long long n) { t.rows = n; });
    for (auto& c : preview.droppedColumns) {
        probe(c.table, "count_big(" + quoteIdentifier(c.column) + ")", [&c](long long n) { c.values = n; });
        probe(c.table, computedFlag(c.table, c.column), [&c](long long n) { c.computed = n == 1; });
    }
    for (auto& c : preview.changedColumns) {
        const CatalogueColumn* row = catalogue.find(c.table, c.column);
        const std::string column = quoteIdentifier(c.column);
        std::string expression;
        if (c.becomesComputed || !row)
            expression = "case when " + computedFlag(c.table, c.column) + " = 1 then 0 else count_big(" + column + ") end";
        else
            expression = "sum(case when " + valueDoesNotFit(column, *row) + " then 1 else 0 end)";
        probe(c.table, expression, [&c](long long n) { c.lost = n; });
    }
    for (auto& r : preview.rebuilds)
        for (auto& c : r.columns)
            if (c.nulls != 0)
                probe(r.table, "sum(case when " + quoteIdentifier(c.column) + " is null then 1 else 0 end)",
                      [&c](long long n) { c.nulls = n; });

    for (auto& [key, entry] : tables) {
        auto& [table, probes] = entry;
        std::string statement = "select ";
        for (std::size_t i = 0; i < probes.size(); ++i)
            statement += (i ? ", " : "") + probes[i].expression + " as n" + std::to_string(i);
        statement += " from " + quoteIdentifier(table);
        try {
            const db::ResultSet rows = state_.target.ADC_data->query(statement);
            for (std::size_t i = 0; i < probes.size(); ++i)
                probes[i].store(rows.allRows().empty() ? 0 : rows.allRows().front().at(i).asInt());
        } catch (const db::ConnectionLostError&) {
            throw;
        } catch (const std::exception& e) {
            log_.line("Náhled změn: počty tabulky " + table + " nelze zjistit: " + e.what());
            for (auto& p : probes) p.store(-1);
        }
    }

    // A changed column without nulls takes its new nullability in place; no rebuild for it.
    NameSet changed;
    for (const auto& c : preview.changedColumns) changed.insert(c.table + "." + c.column);
    for (auto& r : preview.rebuilds) {
        if (r.reason != "nullabilita") continue;
        std::erase_if(r.columns, [&](const Preview::NullColumn& c) { return c.nulls == 0 && changed.count(r.table + "." + c.column); });
    }
    std::erase_if(preview.rebuilds, [](const Preview::Rebuild& r) { return r.reason == "nullabilita" && r.columns.empty(); });
}

void ReinstallPreview::templateTables(Preview& preview) {
    int installed = 0;
    for (const auto& refill : p_.templates.plannedRefills(installed)) {
        Preview::Refill entry{refill.table, refill.condition, refill.deletes, refill.copies};
        // The table's name and condition come from the install kit and reach the server as the
        // refill itself sends them.
        entry.rows = countOf("select count_big(*) from " + refill.table +
                             (refill.deletes && !refill.condition.empty() ? " where " + refill.condition : ""));
        preview.refills.push_back(std::move(entry));
    }
}

void ReinstallPreview::objects(Preview& preview) {
    RunState& s = state_;
    NameSet created;
    auto scripts = sql_._SQLOpen(*s.ADC_INSTAL, ProgrammableObjects::installScriptsQuery());
    if (scripts && !scripts->eof())
        for (const char* field : {"ISYNONYMS", "IVIEW", "IPROCEDURE", "ITRIGER"})
            created.merge(createdObjectNames(scripts->field(field).asString()));
    Nuluj(scripts);
    auto actions = sql_._SQLOpen(*s.target.ADC_data, ProgrammableObjects::kActionScriptsQuery);
    if (actions)
        for (actions->first(); !actions->eof(); actions->next()) created.merge(createdObjectNames(actions->field("SQL").asString()));
    Nuluj(actions);

    auto objects = sql_._SQLOpen(*s.target.ADC_data, ProgrammableObjects::droppedObjectsQuery());
    if (objects)
        for (objects->first(); !objects->eof(); objects->next()) {
            const std::string name = objects->field("Name").asString();
            preview.objects.push_back({name, trimmed(objects->field("TYPOBJEKTU").asString()), created.count(name) > 0});
        }
    Nuluj(objects);
}

void ReinstallPreview::updateScripts(Preview& preview) {
    preview.levelNow = p_.level.VratLevel(state_.target.name);
    preview.levelAfter = CompatibilityLevel::levelForReinstallation(preview.levelNow, state_.FVerze);
    for (int kind : {1, 2, 3}) preview.scripts.push_back(p_.scripts.plannedScripts(kind, preview.levelAfter));
}

}  // namespace vz
