/*
 * Reads the session list `exec sp_who2` on `ADC_master` for three uses: a check whether another
 * session works in a given database, the users page grid limited to the plan's databases, and the
 * ending of sessions with a network message to each session's computer. openSessionList replaces
 * ADP_SP_who2, installs a case-blind filter on plan_.databases and copies the passing rows into
 * shown_ in kColumns order. endSessions takes such rows, whether the grid's selection or
 * everything shown, and reads the spid and host cells by position. Each kill sets sessionsEnded_,
 * which logSessionsBackAfterEnd consumes once.
 */
#include "admin/connected_users.h"

#include <algorithm>
#include <cctype>

#include "platform/os.h"
#include "run/run_state.h"
#include "support/choice_page.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/text_utils.h"
#include "support/ui_port.h"

namespace vz {

namespace {

constexpr const char* kGrid = "DBG_WHO2";
// Columns of the grid, left to right.
constexpr const char* kColumns[] = {"ProgramName", "HostName", "Login", "SPID"};
// Positions in kColumns, and so in every GridRow; reordering kColumns means changing these with
// it.
constexpr int kHostName = 1;
constexpr int kSpid = 3;

}  // namespace

std::optional<int> sessionNumber(const std::string& spid) {
    const std::string digits = trimmed(spid);
    // Nine digits at most keep std::stoi below int's limit (999999999 < 2147483647), so it cannot
    // throw; a sign, an inner space or a letter fails the check below, so "53   " gives 53 while
    // "-1" and "5 3" give nothing.
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stoi(digits);
}

bool ConnectedUsers::existPripojeniUzivatele(const std::string& databaseName) {
    Trace trace(log_, "TFrm_srvMain.existPripojeniUzivatele");
    db::Connection& master = *state_.ADC_master;
    // Our own session number, read first so the listing's own connection never counts as a user.
    const int own = sql_._SQLInt(master, "select @@SPID");
    auto sessions = sql_._SQLOpen(master, "exec sp_who2");
    if (!sessions) {
        log_.line("Připojené uživatele databáze " + databaseName + " nelze zjistit, počítá se s nimi");
        return true;
    }
    bool found = false;
    const std::string wanted = upperAscii(databaseName);
    // The loop stops at the first match, so the rest of the list is not read.
    for (sessions->first(); !sessions->eof() && !found; sessions->next()) {
        const auto spid = sessionNumber(sessions->field("spid").asString());
        // Rows whose spid is not a number, and sessions numbered below 50, are passed over.
        if (!spid || *spid < 50) continue;
        // Both names are upper-cased, so "Firma" and "FIRMA" match.
        if (upperAscii(sessions->field("dbname").asString()) == wanted && *spid != own) found = true;
    }
    Nuluj(sessions);
    return found;
}

void ConnectedUsers::send(const std::string& Komu, const std::string& Co) {
    log_.line("Z TFrm_srvMain.send Komu: " + Komu + " Co " + Co, LogPriority::trace);
    // The computer and the text travel as separate arguments, never through a command line.
    if (!os_.sendNetworkMessage(Komu, Co))
        log_.line("Zprávu nelze doručit na počítač " + Komu + ": " + Co);
    log_.line("K TFrm_srvMain.send", LogPriority::trace);
}

void ConnectedUsers::endSessions(const std::vector<GridRow>& rows) {
    for (const auto& row : rows) {
        const std::string& spid = row[kSpid];
        // Only a session number may reach the kill statement.
        const auto number = sessionNumber(spid);
        if (!number) {
            log_.line("Neplatné číslo relace " + spid);
            continue;
        }
        sql_._SQLExec(*state_.ADC_master, "kill " + std::to_string(*number));
        // Set once a kill is issued, so logSessionsBackAfterEnd takes one look after this batch.
        sessionsEnded_ = true;
        send(row[kHostName], "Byl jste odpojen od databáze (" + state_.target.name +
                                 ").Provádí se instalace nové verze.Ukončete zemo,protože následující operace se "
                                 "neprovedou");
    }
}

void ConnectedUsers::UkoncitUzivatele() {
    Trace trace(log_, "TFrm_srvMain.UkoncitUzivatele");
    endSessions(ui_.selectedGridRows(kGrid));
}

void ConnectedUsers::openSessionList() {
    // The previous list goes first; the new filter captures this and reads filterNames_, refilled
    // in ADP_SP_who2AfterOpen.
    Nuluj(ADP_SP_who2);
    ADP_SP_who2 = sql_._SQLOpen(*state_.ADC_master, "exec sp_who2");
    ADP_SP_who2AfterOpen();
}

void ConnectedUsers::prepareUsersPage() {
    Trace trace(log_, "TFrm_srvMain.Tab_UzivateleEnter");
    page_.continueTo(UsersPageNext::run);
    openSessionList();
    ui_.setCursor(Ui::Cursor::Default);
}

std::string ConnectedUsers::VratF() const {
    Trace trace(log_, "VratF (TFrm_srvMain)");
    std::string filter;
    for (const auto& name : plan_.databases) {
        if (!filter.empty()) filter += " or ";
        filter += "(dbname = " + quoteLiteral(name) + ")";
    }
    return filter;
}

void ConnectedUsers::ADP_SP_who2AfterOpen() {
    Trace trace(log_, "TFrm_srvMain.ADP_SP_who2AfterOpen");
    VratF();   // traced as the list's filter is formed; the filter itself is the names below
    filterNames_.clear();
    for (const auto& name : plan_.databases) filterNames_.push_back(upperAscii(name));
    if (ADP_SP_who2) {
        const int dbname = ADP_SP_who2->fieldIndex("dbname");
        // The list's filter compares text without regard to case; no names: every session.
        ADP_SP_who2->setFilter([this, dbname](const db::ResultSet&, const db::ResultSet::Row& row) {
            if (filterNames_.empty()) return true;
            // A list without a dbname column shows nothing once any database is named.
            if (dbname < 0) return false;
            const std::string name = upperAscii(row[dbname].asString());
            return std::find(filterNames_.begin(), filterNames_.end(), name) != filterNames_.end();
        });
    }
    showGrid();
}

// Every row gets one cell per column, an empty one when the list lacks that column, so row[kSpid]
// and row[kHostName] stay in range.
void ConnectedUsers::showGrid() {
    shown_.clear();
    if (ADP_SP_who2) {
        for (ADP_SP_who2->first(); !ADP_SP_who2->eof(); ADP_SP_who2->next()) {
            GridRow row;
            for (const char* column : kColumns) {
                const int index = ADP_SP_who2->fieldIndex(column);
                row.push_back(index < 0 ? std::string() : ADP_SP_who2->field(index).asString());
            }
            shown_.push_back(std::move(row));
        }
    }
    ui_.setGridRows(kGrid, {std::begin(kColumns), std::end(kColumns)}, shown_);
}

void ConnectedUsers::refreshSessions() {
    Trace trace(log_, "TFrm_srvMain.B_ObnovitClick");
    openSessionList();
}

void ConnectedUsers::endSelectedSessions() {
    Trace trace(log_, "TFrm_srvMain.BitBtn1Click");
    UkoncitUzivatele();
    // Reloading after the kills drops the ended sessions from the grid.
    refreshSessions();
}

void ConnectedUsers::sendMessageToUsers() {
    Trace trace(log_, "TFrm_srvMain.Button3Click");
    for (const auto& row : ui_.selectedGridRows(kGrid))
        send(row[kHostName], "Odpojte se od databáze (" + state_.target.name +
                                           ").Bude se provádět instalace nové verze.Ukončete zemo,protože "
                                           "následující operace se neprovedou");
}

void ConnectedUsers::quitFromUsersPage() {
    Trace trace(log_, "TFrm_srvMain.Button2Click");
    ui_.closeMainWindow();
}

void ConnectedUsers::ukoncitVsechnyUzivatele() {
    // Reads the list anew so shown_ holds the current filtered sessions; each of them is ended,
    // selected or not.
    openSessionList();
    endSessions(shown_);
}

void ConnectedUsers::logSessionsBackAfterEnd() {
    if (!sessionsEnded_) return;
    // Cleared before the look, so a later call without another ending does nothing.
    sessionsEnded_ = false;
    db::Connection& master = *state_.ADC_master;
    const int own = sql_._SQLInt(master, "select @@SPID");
    auto sessions = sql_._SQLOpen(master, "exec sp_who2");
    if (!sessions) {
        log_.line("Nelze zjistit, zda se uživatelé po ukončení relací znovu připojili");
        return;
    }
    std::vector<std::string> wanted;
    for (const auto& name : plan_.databases) wanted.push_back(upperAscii(name));
    for (sessions->first(); !sessions->eof(); sessions->next()) {
        const auto spid = sessionNumber(sessions->field("spid").asString());
        if (!spid || *spid < 50 || *spid == own) continue;
        // The database name is trimmed before the case-blind comparison and the log line.
        const std::string database = trimmed(sessions->field("dbname").asString());
        if (std::find(wanted.begin(), wanted.end(), upperAscii(database)) == wanted.end()) continue;
        log_.line("Po ukončení relací je k databázi " + database + " znovu připojen program " +
                  trimmed(sessions->field("ProgramName").asString()) + " z počítače " +
                  trimmed(sessions->field("HostName").asString()) + " (přihlášení " +
                  trimmed(sessions->field("Login").asString()) + ", relace " + std::to_string(*spid) + ")");
    }
    Nuluj(sessions);
}

}  // namespace vz
