/*
 * Turns a Preview into two files: a JSON document for scripts and a self-contained HTML page for
 * people. writePreviewFiles writes both under one stem built from the database name and the time.
 * The JSON copies every field and list of the preview, passes each item's count through jsonCount,
 * and computes the loss totals from Preview's methods. The HTML page escapes every text through
 * html and opens one section per list with HtmlTable. It marks rows whose count may hide a loss
 * with the "ztrata" class, which the inline style gives a pink background. The stem keeps database
 * names apart by adding a hash wherever the name was changed, cut or could clash with another.
 */
#include "engine/preview_files.h"

#include <cctype>
#include <cstdint>

#include "support/atomic_file.h"
#include "support/file_utils.h"
#include "support/json_document.h"

namespace vz {

namespace {

// Any type other than P, V and TR, including FN and IF, reads as a function.
const char* typeWord(const std::string& type) {
    if (type == "P") return "procedura";
    if (type == "V") return "view";
    if (type == "TR") return "trigger";
    return "funkce";
}

// Escapes the five characters special in HTML text and quoted attributes, so names cannot add
// markup. '&' is escaped too, so text holding an entity shows as written.
std::string html(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Pads to two digits for the stem: 7 gives "07", while 12 stays "12".
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Eight hexadecimal digits of the text's FNV-1a hash: the same on every platform and in every run.
std::string shortHash(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        // Bytes are mixed in as unsigned, so bytes above 0x7F hash alike whether char is signed or
        // not.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    constexpr char digits[] = "0123456789abcdef";
    std::string out(8, '0');
    // Fills from the last digit, taking the lowest four bits each pass. A hash of 0x00a1b2c3 gives
    // "00a1b2c3", keeping its leading zeros.
    for (int i = 7; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = digits[hash & 0xF];
    return out;
}

// A table of rows of cells; `loss` marks a row whose count is at stake.
class HtmlTable {
public:
    // With empty set, only the heading and "Žádné." are written and the table stays closed, so no
    // rows may follow. Otherwise the destructor closes the table, which is why each table in
    // previewHtml lives in its own block.
    HtmlTable(std::string& out, const std::string& title, std::initializer_list<const char*> headings, bool empty)
        : out_(out) {
        out_ += "<h2>" + html(title) + "</h2>\n";
        if (empty) {
            out_ += "<p>Žádné.</p>\n";
            return;
        }
        out_ += "<table>\n<tr>";
        for (const char* h : headings) out_ += "<th>" + html(h) + "</th>";
        out_ += "</tr>\n";
        open_ = true;
    }
    ~HtmlTable() {
        if (open_) out_ += "</table>\n";
    }
    // Cells are escaped here, so callers pass plain text. loss adds the class the page's style
    // highlights.
    void row(std::initializer_list<std::string> cells, bool loss = false) {
        out_ += loss ? "<tr class=\"ztrata\">" : "<tr>";
        for (const auto& c : cells) out_ += "<td>" + html(c) + "</td>";
        out_ += "</tr>\n";
    }

private:
    std::string& out_;
    bool open_ = false;
};

// Joins the versions with ", ". An empty list reads "žádné".
std::string versions(const std::vector<int>& list) {
    std::string out;
    for (int v : list) out += (out.empty() ? "" : ", ") + std::to_string(v);
    return out.empty() ? "žádné" : out;
}

// Whether a file name that is the database's own name can only be that database's: the file
// system may ignore letter case (Windows' does, in every alphabet), so a name with capitals or
// letters beyond ASCII could stand for another database too ("Firma" and "FIRMA"), and a name
// ending as a hashed one does ("firma-0123abcd") could meet the hashed name of another.
bool ownNameIsUnique(const std::string& name) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Any character outside a-z, 0-9, '_' and '-' makes the name unsafe, capitals and every
    // non-ASCII byte included.
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || digit(c) || c == '_' || c == '-')) return false;
    // A name shorter than nine characters, or without '-' nine from the end, cannot look hashed.
    // "firma-0123abcd" has '-' there and eight hex digits, so it reaches false. "firma-0123abcx"
    // returns true at the 'x'.
    if (name.size() < 9 || name[name.size() - 9] != '-') return true;
    for (std::size_t i = name.size() - 8; i < name.size(); ++i)
        if (!(digit(name[i]) || (name[i] >= 'a' && name[i] <= 'f'))) return true;
    return false;
}

}  // namespace

std::string previewFileStem(const std::string& database, const std::tm& time) {
    std::string name;
    // Letters, digits, '_', '-' and every byte of a multi-byte UTF-8 character stay. Others, such
    // as '/', '\\', '.' or a space, become '_'.
    for (const char c : database) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ||
                           static_cast<unsigned char>(c) >= 0x80;
        name += plain ? c : '_';
    }
    // A file name holds at most 255 bytes: the database's part is cut on a character's first byte.
    constexpr std::size_t maxNameBytes = 150;
    // A byte whose top bits are 10 continues a UTF-8 character. Stepping back from the first
    // dropped byte to a lead byte cuts before that character, so no character is split.
    if (name.size() > maxNameBytes) {
        std::size_t end = maxNameBytes;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
        name.resize(end);
    }
    // A name that was changed or cut, or that could meet another on a file system that ignores
    // letter case, is told from the others that read the same by its hash.
    if (name != database || !ownNameIsUnique(name)) name += "-" + shortHash(database);
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections. Seconds are left out, so
    // two previews of one database in the same minute share a stem.
    return "vurazavur-nahled-" + name + "-" + std::to_string(time.tm_year + 1900) + two(time.tm_mon + 1) +
           two(time.tm_mday) + two(time.tm_hour) + two(time.tm_min);
}

std::string previewJson(const Preview& p) {
    JsonDocument j;
    j["schemaVersion"] = kPreviewSchemaVersion;
    j["server"] = p.server;
    j["database"] = p.database;
    // The JSON's created takes createdAt, the ISO 8601 moment; the page shows created instead.
    j["created"] = p.createdAt;
    j["versionNow"] = p.versionNow;
    j["versionNew"] = p.versionNew;
    j["newerInstalled"] = p.newerInstalled;
    j["levelNow"] = p.levelNow;
    j["levelAfter"] = p.levelAfter;
    j["backup"] = p.backup;
    j["backupFile"] = p.backupFile;
    j["emptyCatalogue"] = p.emptyCatalogue;
    // The totals are recomputed from the lists on each call. One unread count alone makes
    // losesData true, even with rows and values at 0.
    j["dataLoss"] = {{"losesData", p.losesData()},
                     {"rows", p.lostRows()},
                     {"values", p.lostValues()},
                     {"unknownCounts", p.unknownCounts()}};
    // Each item's count goes through jsonCount, while the totals above are written as plain
    // numbers.
    j["droppedTables"] = jsonArray(p.droppedTables, [](const Preview::Table& t) -> JsonDocument {
        return {{"table", t.name}, {"rows", jsonCount(t.rows)}};
    });
    j["droppedColumns"] = jsonArray(p.droppedColumns, [](const Preview::DroppedColumn& c) -> JsonDocument {
        return {{"table", c.table}, {"column", c.column}, {"computed", c.computed}, {"values", jsonCount(c.values)}};
    });
    j["changedColumns"] = jsonArray(p.changedColumns, [](const Preview::ChangedColumn& c) -> JsonDocument {
        return {{"table", c.table},
                {"column", c.column},
                {"before", c.before},
                {"after", c.after},
                {"becomesComputed", c.becomesComputed},
                {"lostValues", jsonCount(c.lost)}};
    });
    // A rebuilt table nests its columns, each with its nulls and the default that replaces them.
    j["rebuiltTables"] = jsonArray(p.rebuilds, [](const Preview::Rebuild& r) -> JsonDocument {
        return {{"table", r.table},
                {"reason", r.reason},
                {"columns", jsonArray(r.columns, [](const Preview::NullColumn& c) -> JsonDocument {
                     return {{"column", c.column},
                             {"notNull", c.notNull},
                             {"default", c.defaultText},
                             {"nulls", jsonCount(c.nulls)}};
                 })}};
    });
    j["refusedColumnChanges"] = jsonArray(p.refusedChanges, [](const RefusedColumnChange& r) -> JsonDocument {
        return {{"table", r.table}, {"column", r.column}, {"dependency", r.dependency}, {"reason", r.reason}};
    });
    // Added tables are bare names, so this array holds strings rather than objects.
    j["addedTables"] = jsonArray(p.addedTables, [](const std::string& t) { return JsonDocument(t); });
    j["addedColumns"] = jsonArray(p.addedColumns, [](const Preview::AddedColumn& c) -> JsonDocument {
        return {{"table", c.table}, {"column", c.column}, {"declaration", c.declaration}};
    });
    j["refilledTables"] = jsonArray(p.refills, [](const Preview::Refill& r) -> JsonDocument {
        return {{"table", r.table},
                {"condition", r.condition},
                {"deletes", r.deletes},
                {"copies", r.copies},
                {"rows", jsonCount(r.rows)}};
    });
    j["objects"] = jsonArray(p.objects, [](const Preview::Object& o) -> JsonDocument {
        return {{"name", o.name}, {"type", o.type}, {"recreated", o.recreated}};
    });
    j["updateScripts"] = jsonArray(p.scripts, [](const ScriptRunner::Plan& s) -> JsonDocument {
        // from and to are the recorded versions before and after. versions lists the scripts that
        // run, and belowLevel those skipped for the compatibility level.
        return {{"kind", s.kind},
                {"label", s.label},
                {"from", jsonCount(s.recorded)},
                {"to", jsonCount(s.recordedAfter)},
                {"versions", JsonDocument(s.versions)},
                {"belowLevel", JsonDocument(s.belowLevel)}};
    });
    return jsonFileText(j);
}

std::string previewHtml(const Preview& p) {
    // The style is inline, so the page needs no other file.
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"cs\">\n<head>\n<meta charset=\"utf-8\">\n<title>Náhled změn databáze " +
        html(p.database) +
        "</title>\n<style>body{font-family:sans-serif}table{border-collapse:collapse}td,th{border:1px solid #999;"
        "padding:2px 6px;text-align:left}tr.ztrata{background:#fdd}</style>\n</head>\n<body>\n";
    out += "<h1>Náhled změn databáze " + html(p.database) + " na serveru " + html(p.server) + "</h1>\n";
    out += "<p>Vytvořeno " + html(p.created) + ". Náhled databázi nezměnil.</p>\n";
    out += "<p>Stávající verze " + html(p.versionNow) + ", instalační verze " + html(p.versionNew) + ".";
    if (p.newerInstalled) out += " <b>Stávající verze je novější, databáze se nereinstaluje.</b>";
    if (!p.emptyCatalogue.empty())
        out += " <b>Tabulka " + html(p.emptyCatalogue) +
               " instalační databáze je prázdná nebo ji nelze přečíst, reinstalace se zastaví před první změnou.</b>";
    // The level reads "se zvýší na" plus the new level when it changes, else "se nemění". The
    // backup sentence names the file only when a backup is made.
    out += "</p>\n<p>Úroveň kompatibility " + std::to_string(p.levelNow) +
           (p.levelAfter != p.levelNow ? " se zvýší na " + std::to_string(p.levelAfter) : std::string(" se nemění")) +
           ". " + (p.backup ? "Před reinstalací se databáze zálohuje do " + html(p.backupFile) + "."
                            : std::string("Záloha před reinstalací se nedělá.")) +
           "</p>\n";
    // With an unread count, the totals shown may both be 0 while the page still says data is lost.
    // The number of unread counts is then appended.
    out += "<h2>Ztráta dat</h2>\n<p>" +
           (p.losesData() ? "<b>Reinstalace ztratí řádků " + std::to_string(p.lostRows()) + " a hodnot " +
                                std::to_string(p.lostValues()) + "</b>" +
                                (p.unknownCounts() > 0 ? ", počtů, které nelze zjistit: " + std::to_string(p.unknownCounts())
                                                       : std::string()) + "."
                          : std::string("Reinstalace neztratí žádné řádky ani hodnoty.")) +
           "</p>\n";

    {
        HtmlTable t(out, "Zrušené tabulky", {"Tabulka", "Řádků"}, p.droppedTables.empty());
        // Marked when rows are not zero, unread counts included.
        for (const auto& x : p.droppedTables) t.row({x.name, countText(x.rows)}, x.rows != 0);
    }
    {
        HtmlTable t(out, "Zrušené sloupce", {"Tabulka", "Sloupec", "Hodnot"}, p.droppedColumns.empty());
        // Computed columns show "vypočtený" instead of a count and are never marked.
        for (const auto& x : p.droppedColumns)
            t.row({x.table, x.column, x.computed ? "vypočtený" : countText(x.values)}, !x.computed && x.values != 0);
    }
    {
        HtmlTable t(out, "Změněné sloupce", {"Tabulka", "Sloupec", "Původní deklarace", "Nová deklarace", "Hodnot, které se nevejdou"},
                    p.changedColumns.empty());
        for (const auto& x : p.changedColumns) t.row({x.table, x.column, x.before, x.after, countText(x.lost)}, x.lost != 0);
    }
    {
        HtmlTable t(out, "Přestavěné tabulky", {"Tabulka", "Důvod", "Sloupec", "Null hodnot nahrazených výchozí hodnotou"},
                    p.rebuilds.empty());
        // A rebuild without columns still gets one row. Otherwise each column gets a row that
        // repeats the table and reason.
        for (const auto& r : p.rebuilds) {
            if (r.columns.empty()) t.row({r.table, r.reason, "", ""});
            // A column coming to allow nulls reads "povolí null". A NOT NULL column without
            // default and with nulls, or with an unread count, warns that the rebuild fails.
            // Otherwise the count is followed by the default in brackets.
            for (const auto& c : r.columns)
                t.row({r.table, r.reason, c.column,
                       !c.notNull ? "povolí null"
                       : c.defaultText.empty() && c.nulls != 0 ? countText(c.nulls) + " (bez výchozí hodnoty: přestavba selže)"
                                                               : countText(c.nulls) + " (" + c.defaultText + ")"});
        }
    }
    // Shown only when there are refusals, with every row marked, since the database is then not
    // reinstalled.
    if (!p.refusedChanges.empty()) {
        out += "<p><b>Změny sloupců nelze provést, databáze se nereinstaluje.</b></p>\n";
        HtmlTable t(out, "Odmítnuté změny sloupců", {"Tabulka", "Sloupec", "Závislost", "Důvod"}, false);
        for (const auto& x : p.refusedChanges) t.row({x.table, x.column, x.dependency, x.reason}, true);
    }
    {
        HtmlTable t(out, "Přidané tabulky", {"Tabulka"}, p.addedTables.empty());
        for (const auto& x : p.addedTables) t.row({x});
    }
    {
        HtmlTable t(out, "Přidané sloupce", {"Tabulka", "Sloupec", "Deklarace"}, p.addedColumns.empty());
        for (const auto& x : p.addedColumns) t.row({x.table, x.column, x.declaration});
    }
    {
        HtmlTable t(out, "Vzorové tabulky", {"Tabulka", "Podmínka", "Akce", "Řádků nyní"}, p.refills.empty());
        // The action is delete and copy, one of them, or "script" when neither flag is set.
        for (const auto& x : p.refills)
            t.row({x.table, x.condition,
                   x.deletes && x.copies ? "výmaz a kopie" : x.deletes ? "výmaz" : x.copies ? "kopie" : "script",
                   countText(x.rows)});
    }
    {
        // Only objects not created again are listed, and each is marked as a loss.
        const auto lost = p.lostObjects();
        HtmlTable t(out, "Ztracené procedury, funkce, view a triggery", {"Objekt", "Druh"}, lost.empty());
        for (const auto& x : lost) t.row({x.name, typeWord(x.type)}, true);
    }
    // The rest of the objects are dropped and created again. lostObjects is drawn from objects, so
    // the unsigned subtraction cannot go below zero.
    out += "<p>Zruší se a znovu vytvoří objektů: " + std::to_string(p.objects.size() - p.lostObjects().size()) + ".</p>\n";
    {
        HtmlTable t(out, "Aktualizační scripty", {"Druh", "Z verze", "Na verzi", "Spustí se", "Vynechané pro úroveň"},
                    p.scripts.empty());
        // The page shows each script's label; the JSON also carries its kind.
        for (const auto& s : p.scripts)
            t.row({s.label, countText(s.recorded), countText(s.recordedAfter), versions(s.versions), versions(s.belowLevel)});
    }
    return out + "</body>\n</html>\n";
}

PreviewFiles writePreviewFiles(const std::filesystem::path& folder, const Preview& preview, const std::tm& time) {
    const std::string stem = previewFileStem(preview.database, time);
    PreviewFiles files{folder / pathFromUtf8(stem + ".html"), folder / pathFromUtf8(stem + ".json")};
    // The preview tells the customer's data: for the owner only.
    replaceFileContent(files.html, previewHtml(preview));
    replaceFileContent(files.json, previewJson(preview));
    return files;
}

}  // namespace vz
