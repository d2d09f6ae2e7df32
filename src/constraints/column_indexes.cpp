#include "constraints/column_indexes.h"

#include "constraints/command_timeout.h"
#include "constraints/index_selection.h"
#include "run/run_state.h"
#include "support/log.h"
#include "support/name_compare.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"

namespace vz {

namespace {

std::string columnKey(const std::string& table, const std::string& column) {
    return foldName(table) + '\0' + foldName(column);
}

std::string keyColumnSelect(int position) {
    const std::string n = std::to_string(position);
    return "select NAZEV,TABULKANAZEV,PORADI=" + n + ",SLOUPEC=index_col(Object_Name(I.id), indid, " + n +
           ") from Vysledek I where index_col(Object_Name(I.id), indid, " + n + ") is not null";
}

}  // namespace

const std::string& ColumnIndexes::indexListQuery() {
    static const std::string text = [] {
        std::string t = "if OBJECT_ID('TEMPDB..#SEZNAMINDEXU') is not null \r\n   drop TABLE #SEZNAMINDEXU\r\n";
        t += ";with vysledek(NAZEV,TABULKANAZEV,ID,indid) as (\r\nselect I.name,O1.name,I.id,I.indid\r\n" +
             indexSelection() + ")\r\n";
        t += "SELECT IDENTITY( int ) AS idcol,*  INTO #SEZNAMINDEXU\r\nfrom (\r\n";
        for (int position = 1; position <= 16; ++position) {
            if (position > 1) t += "\r\nunion all\r\n";
            t += keyColumnSelect(position);
        }
        t += "\r\n) as a\r\n";
        t += "SELECT * from #SEZNAMINDEXU";
        return t;
    }();
    return text;
}

void ColumnIndexes::openADS_Index() {
    rows_.clear();
    byColumn_.clear();
    db::Connection& data = *state_.target.ADC_data;
    CommandTimeout timeout(data, 3000);
    auto list = sql_._SQLOpen(data, indexListQuery());
    if (!list) return;
    const int nazev = list->fieldIndex("NAZEV"), tabulka = list->fieldIndex("TABULKANAZEV"),
              poradi = list->fieldIndex("PORADI"), sloupec = list->fieldIndex("SLOUPEC");
    if (nazev < 0 || tabulka < 0 || poradi < 0 || sloupec < 0) return;
    for (const auto& row : list->allRows()) {
        KeyColumn k;
        k.NAZEV = row[static_cast<std::size_t>(nazev)].asString();
        k.TABULKANAZEV = row[static_cast<std::size_t>(tabulka)].asString();
        k.PORADI = static_cast<int>(row[static_cast<std::size_t>(poradi)].asInt());
        k.SLOUPEC = row[static_cast<std::size_t>(sloupec)].asString();
        byColumn_[columnKey(k.TABULKANAZEV, k.SLOUPEC)].push_back(rows_.size());
        rows_.push_back(std::move(k));
    }
    Nuluj(list);
}

bool ColumnIndexes::alreadyDropped(const std::string& key) const {
    for (const auto& dropped : dropped_)
        if (sameName(dropped, key)) return true;
    return false;
}

void ColumnIndexes::ZrusIndexNaSloupcich(const std::string& Tabulka, const std::string& Sloupec) {
    Trace trace(log_, "TFrm_srvMain.ZrusIndexNaSloupcich");
    const auto found = byColumn_.find(columnKey(Tabulka, Sloupec));
    if (found == byColumn_.end()) return;
    // From the last row of the filtered list to its first, as the list is walked back.
    const auto& matches = found->second;
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        KeyColumn& row = rows_[*it];
        if (row.deleted) continue;
        const std::string key = Tabulka + "." + row.NAZEV;
        if (alreadyDropped(key)) continue;
        log_.line("Ruším index " + row.NAZEV);
        dropped_.push_back(key);
        exec_._updateSqlWorkI(*state_.target.ADC_data,
                                  "drop index " + quoteIdentifier(Tabulka) + "." + quoteIdentifier(row.NAZEV));
        row.deleted = true;
    }
}

}  // namespace vz
