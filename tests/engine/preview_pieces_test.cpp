/*
 * Unit tests for the pieces of the data-loss preview. createdObjectNames scans script text for the
 * objects it creates. valueDoesNotFit builds the SQL condition for values that would not survive a
 * new column declaration. previewJson and previewHtml render a Preview. previewFileStem and
 * writePreviewFiles name and write the two preview files. The fixtures are built in code, and the
 * file-writing tests use a temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/catalogue_rows.h"
#include "engine/created_objects.h"
#include "engine/preview_files.h"
#include "engine/value_fit.h"
#include "fakes/temp_dir.h"
#include "support/file_utils.h"
#include "support/text_utils.h"

namespace vz {
namespace {

// The names found include bracketed and quoted ones, a name with a space, "create or alter", and a
// creation inside an exec string. Ignored are line comments, a nested block comment, "create
// table", and "recreate", which is not a separate word.
TEST(CreatedObjectNames, FindsEveryCreationButTheCommentedOnes) {
    const NameSet names = createdObjectNames(
        "create procedure dbo.ip_A as select 1\r\nGO\r\nCREATE   PROC [dbo].[ip B] as select 2\r\n"
        "create or alter function fn_C() returns int as begin return 1 end\r\n"
        "exec('create view v_D as select 1')\r\ncreate trigger \"tr_E\" on T for insert as select 1\r\n"
        "-- create procedure ip_Komentar\r\n/* create view v_Komentar /* nested */ as */\r\n"
        "create table T (a int)\r\nrecreate procedure ip_Ne\r\n");
    EXPECT_EQ(names, (NameSet{"ip_A", "ip B", "fn_C", "v_D", "tr_E"}));
    // NameSet lookups ignore letter case, so "IP_A" finds "ip_A".
    EXPECT_TRUE(names.count("IP_A"));   // the server's names ignore letter case
}

// Character types test both the conversion and the length, using LEN of the value converted to the
// max form; nchar measures through nvarchar(max). Binary types use DATALENGTH. A length of -1
// declares max, so only the conversion is tested. Numeric, integer and datetime2 types test
// conversion only, with their precision and scale in the type.
TEST(ValueDoesNotFit, ChecksConversionAndLengthOfTheNewDeclaration) {
    struct Case {
        CatalogueColumn row;
        const char* condition;
    };
    const Case cases[] = {
        {test::column("T", "C", "varchar", 50),
         "([C] is not null and (TRY_CONVERT(varchar(50), [C]) is null or LEN(TRY_CONVERT(varchar(max), [C])) > 50))"},
        {test::column("T", "C", "nchar", 10),
         "([C] is not null and (TRY_CONVERT(nchar(10), [C]) is null or LEN(TRY_CONVERT(nvarchar(max), [C])) > 10))"},
        {test::column("T", "C", "varbinary", 16),
         "([C] is not null and (TRY_CONVERT(varbinary(16), [C]) is null or DATALENGTH(TRY_CONVERT(varbinary(max), "
         "[C])) > 16))"},
        {test::column("T", "C", "nvarchar", -1), "([C] is not null and (TRY_CONVERT(nvarchar(max), [C]) is null))"},
        {test::column("T", "C", "numeric", 18, 2), "([C] is not null and (TRY_CONVERT(numeric(18,2), [C]) is null))"},
        {test::column("T", "C", "smallint"), "([C] is not null and (TRY_CONVERT(smallint, [C]) is null))"},
        {test::column("T", "C", "datetime2", 0, 3), "([C] is not null and (TRY_CONVERT(datetime2(3), [C]) is null))"},
    };
    for (const auto& c : cases) EXPECT_EQ(valueDoesNotFit("[C]", c.row), c.condition) << c.row.COL_TYPENAME;
}

// The dropped table's name contains HTML markup for the escaping test. The column Old has the
// count -1, which means its count is unknown. Soucet is recreated with 5 values, and ip_Stara is
// marked as recreated.
Preview smallPreview() {
    Preview p;
    p.server = "SRV";
    p.database = "FIRMA";
    p.droppedTables = {{"Stará<b>", 12}};
    p.droppedColumns = {{"T1", "Old", false, -1}, {"T1", "Soucet", true, 5}};
    p.changedColumns = {{"T1", "Nazev", "varchar(100)", "varchar(50)", false, 3}};
    p.objects = {{"ip_Zakaznik", "P", false}, {"ip_Stara", "P", true}};
    p.scripts = {{1, "scriptu před", 10, 12, {11, 12}, {}}};
    return p;
}

// Old's unknown count is written as "values": null and counted once in "unknownCounts". The other
// counts appear as numbers.
TEST(PreviewFiles, TheJsonCarriesTheCountsAndMarksTheUnknownOnes) {
    const std::string json = previewJson(smallPreview());
    for (const char* part :
         {"\"database\": \"FIRMA\"", "\"losesData\": true", "\"rows\": 12", "\"values\": 3", "\"unknownCounts\": 1",
          "\"table\": \"Stará<b>\"", "\"values\": null", "\"lostValues\": 3", "\"recreated\": false", "\"from\": 10",
          "\"to\": 12"})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

// Names are HTML-escaped, and only objects that are not recreated are listed, so ip_Zakaznik
// appears and ip_Stara does not.
TEST(PreviewFiles, TheHtmlEscapesNamesAndListsTheLostObjectsOnly) {
    const std::string html = previewHtml(smallPreview());
    EXPECT_NE(html.find("Stará&lt;b&gt;"), std::string::npos);
    EXPECT_EQ(html.find("Stará<b>"), std::string::npos);
    EXPECT_NE(html.find("<td>ip_Zakaznik</td>"), std::string::npos);
    EXPECT_EQ(html.find("<td>ip_Stara</td>"), std::string::npos);
    EXPECT_NE(html.find("nelze zjistit"), std::string::npos);
}

// tm_year counts years since 1900 and tm_mon counts months from 0. The final part of every
// expected stem comes from these fields.
std::tm previewTime() {
    std::tm time{};
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 3;
    time.tm_hour = 9;
    time.tm_min = 5;
    return time;
}

// Names changed in any way get an eight-character hash after them. "FIRMA" has the same length as
// the sample stem with 12345678, so only the hash's presence is checked, not its value.
TEST(PreviewFiles, TheFileNameKeepsTheDatabaseInsideTheFolderAndApartFromLookAlikes) {
    const std::tm time = previewTime();
    // A changed name carries the hash of the whole name, so "a.b" and "a_b" keep their own files;
    // so does a name with capitals or letters beyond ASCII, which a file system that ignores
    // case would take for another ("Firma", "FIRMA"), and a name that reads as a hashed one.
    const std::string firma = previewFileStem("FIRMA", time);
    EXPECT_EQ(firma.substr(0, 23), "vurazavur-nahled-FIRMA-");
    EXPECT_EQ(firma.size(), std::string("vurazavur-nahled-FIRMA-12345678-202612030905").size());
    EXPECT_EQ(previewFileStem("../a\\b:c d", time), "vurazavur-nahled-___a_b_c_d-2fb1357c-202612030905");
    EXPECT_EQ(previewFileStem("a.b", time), "vurazavur-nahled-a_b-108bf50c-202612030905");
    // "a_b" and "firma_2" need no change, so they keep a stem without a hash.
    EXPECT_EQ(previewFileStem("a_b", time), "vurazavur-nahled-a_b-202612030905");
    EXPECT_EQ(previewFileStem("firma_2", time), "vurazavur-nahled-firma_2-202612030905");
    // A name that already looks like a hashed one must not produce the stem of the name it
    // resembles.
    EXPECT_NE(previewFileStem("a_b-108bf50c", time), "vurazavur-nahled-a_b-108bf50c-202612030905");
    EXPECT_NE(previewFileStem("účetní", time), "vurazavur-nahled-účetní-202612030905");
}

// Names of one database in two cases get two files in one folder, also where the file system
// ignores case: no file name of the one equals the other's without regard to case.
TEST(PreviewFiles, NamesDifferingOnlyInCaseKeepTwoFilesInOneFolder) {
    // Each casing's JSON file name is upper-cased before comparing. No duplicates may remain after
    // sorting, and three JSON files must exist on disk.
    test::TempDir dir;
    std::vector<std::string> names;
    for (const char* database : {"Firma", "FIRMA", "firma"}) {
        Preview preview;
        preview.database = database;
        const PreviewFiles files = writePreviewFiles(dir.path(), preview, previewTime());
        names.push_back(upperAscii(utf8Of(files.json.filename())));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << names[0] << " " << names[1] << " " << names[2];
    std::size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) written += entry.path().extension() == ".json";
    EXPECT_EQ(written, 3u);
}

TEST(PreviewFiles, ALongNameIsCutOnACharacterAndTheFilesAreWritten) {
    // 120 Czech characters are 240 bytes: too long for a file name with the rest of the stem.
    std::string database;
    // Each of these characters takes two bytes in UTF-8, so the name is 240 bytes long.
    for (int i = 0; i < 120; ++i) database += i % 2 ? "č" : "ř";
    const std::string longerStill = database + "ž";
    const std::string stem = previewFileStem(database, previewTime());
    const std::string prefix = "vurazavur-nahled-";
    // Strips the prefix and the fixed-length "-hash-stamp" tail to isolate the part of the stem
    // taken from the name.
    const std::string part = stem.substr(prefix.size(), stem.size() - prefix.size() - std::string("-12345678-202612030905").size());
    EXPECT_EQ(part, database.substr(0, 150));   // 75 whole characters
    // The longer name cuts to the same 150 bytes, so only the hash of the whole name keeps the two
    // stems apart.
    EXPECT_NE(stem, previewFileStem(longerStill, previewTime()));

    test::TempDir dir;
    Preview preview;
    preview.database = database;
    const PreviewFiles files = writePreviewFiles(dir.path(), preview, previewTime());
    EXPECT_TRUE(std::filesystem::is_regular_file(files.html));
    EXPECT_TRUE(std::filesystem::is_regular_file(files.json));
    // The written JSON file's name is exactly the stem plus ".json", even for the cut name.
    EXPECT_EQ(utf8Of(files.json.filename()), stem + ".json");
}

TEST(PreviewFiles, TheJsonIsValidUtf8WhateverTheServerSent) {
    struct Case {
        const char* sent;
        const char* written;
    };
    // A lone continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a
    // sequence cut short inside the text and at its end.
    const Case cases[] = {
        {"a\x80z", "a\xEF\xBF\xBDz"},
        {"a\xC0\xAFz", "a\xEF\xBF\xBD\xEF\xBF\xBDz"},
        {"a\xED\xA0\x80z", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
        {"a\xF4\x90\x80\x80z", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
        {"a\xE2\x82z", "a\xEF\xBF\xBDz"},
        {"a\xC3", "a\xEF\xBF\xBD"},
        {"čistý", "čistý"},
    };
    // The same bytes go into both the database name and a table name. Both must appear in the JSON
    // in the written form, and the valid Czech text must pass through unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        Preview preview;
        preview.database = c.sent;
        preview.addedTables = {std::string("T") + c.sent};
        const std::string json = previewJson(preview);
        EXPECT_NE(json.find(std::string("\"database\": \"") + c.written + "\""), std::string::npos) << json;
        EXPECT_NE(json.find(std::string("\"T") + c.written + "\""), std::string::npos) << json;
    }
}

}  // namespace
}  // namespace vz
