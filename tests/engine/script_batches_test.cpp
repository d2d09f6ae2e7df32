#include <gtest/gtest.h>

#include <random>

#include "engine/script_batches.h"

namespace vz {
namespace {

struct Split {
    std::vector<std::string> closed;     // batches closed by a GO line
    std::vector<std::size_t> goLines;    // index of each closing GO line
    std::vector<std::size_t> repeats;    // how often each closed batch runs
    std::string trailing;
};

Split split(const std::string& script) {
    Split out;
    ScriptReader reader(script);
    while (reader.readLine()) {
        if (!reader.batchClosed()) continue;
        out.closed.push_back(reader.batch());
        out.goLines.push_back(reader.lineIndex());
        out.repeats.push_back(reader.repeat());
    }
    out.trailing = reader.batch();
    return out;
}

struct SplitCase {
    const char* name;
    std::string script;
    std::vector<std::string> closed;
    std::string trailing;
};

// Where the server's tools find the separator (learn.microsoft.com: SQL Server Utilities
// Statements - GO; Slash Star (Block Comment) (Transact-SQL): block comments nest).
TEST(ScriptBatches, SplitsAtGoLinesOnly) {
    const std::vector<SplitCase> cases = {
        {"go variants and trailing batch", "a\r\nGO\r\n\r\nb\r\ngo  \r\nc", {"a\r\n", "b\r\n"}, "c\r\n"},
        {"LF and CR line breaks", "a\nb\n\tGo\t\rc\rGO", {"a\r\nb\r\n", "c\r\n"}, ""},
        {"a comment after GO, with or without a count", "a\r\nGO -- konec\r\nb\r\ngo 2 --x\r\nc\r\nGO--\r\n",
         {"a\r\n", "b\r\n", "c\r\n"}, ""},
        {"GO with a semicolon, text or a bad count, or behind a comment is ordinary",
         "GO;\r\n-- GO\r\nGOTO x\r\nGO 0\r\nGO5\r\nGO 2 x\r\nGO 9999999\r\n",
         {},
         "GO;\r\n-- GO\r\nGOTO x\r\nGO 0\r\nGO5\r\nGO 2 x\r\nGO 9999999\r\n"},
        {"GO inside a block comment", "a /*\r\nGO\r\n*/ b\r\nGO\r\n", {"a /*\r\nGO\r\n*/ b\r\n"}, ""},
        {"block comments nest", "/* /* */\r\nGO\r\n*/\r\nGO\r\n", {"/* /* */\r\nGO\r\n*/\r\n"}, ""},
        {"GO inside a string literal, a doubled apostrophe in it", "select 'it''s\r\nGO\r\n'\r\nGO\r\n",
         {"select 'it''s\r\nGO\r\n'\r\n"}, ""},
        {"GO inside quoted names", "select [a]]\r\nGO\r\n], \"b\r\nGO\r\n\"\r\nGO",
         {"select [a]]\r\nGO\r\n], \"b\r\nGO\r\n\"\r\n"}, ""},
        {"an apostrophe in a line comment opens no literal", "a -- it's\r\nGO\r\nb", {"a -- it's\r\n"}, "b\r\n"},
        {"a comment opener inside a literal opens no comment", "select '/*'\r\nGO\r\nb", {"select '/*'\r\n"}, "b\r\n"},
        {"blank lines inside a literal are kept", "insert T values ('a\r\n\r\n\r\nb')\r\n\r\nGO",
         {"insert T values ('a\r\n\r\n\r\nb')\r\n"}, ""},
        {"only GO and empty lines", "\r\nGO\r\n\r\ngo\r\n  \r\n", {}, "  \r\n"},
        {"a line of blanks is not empty", "   \r\nGO\r\n", {"   \r\n"}, ""},
        {"empty script", "", {}, ""},
        {"LF CR is two breaks", "a\n\rb", {}, "a\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        const Split s = split(c.script);
        EXPECT_EQ(s.closed, c.closed) << c.name;
        EXPECT_EQ(s.trailing, c.trailing) << c.name;
    }
    EXPECT_TRUE(isBlank(split("\r\nGO\r\n\r\ngo\r\n  \r\n").trailing));
    EXPECT_EQ(split("x\r\n\r\nGO\r\ny\r\nGO").goLines, (std::vector<std::size_t>{2, 4}));
    EXPECT_EQ(split("a\r\nGO 3\r\nb\r\ngo\r\nc\r\n GO 12 -- dvanáct").repeats, (std::vector<std::size_t>{3, 1, 12}));
}

// The vector scan must agree with a plain reading of the line list, across block boundaries.
TEST(ScriptBatches, CountsLinesLikeTheLineList) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"", 0}, {"a", 1}, {"a\r\n", 1}, {"a\r\n\r\n", 2}, {"\n", 1}, {"a\rb\nc\r\nd", 4}, {"a\n\rb", 3}};
    for (const auto& [text, lines] : cases) EXPECT_EQ(countScriptLines(text), lines) << text;

    std::mt19937 random(7);
    const char alphabet[] = {'a', ' ', '\r', '\n', 'G', 'O'};
    for (int round = 0; round < 200; ++round) {
        std::string text(random() % 300, 'a');
        for (char& c : text) c = alphabet[random() % sizeof alphabet];
        std::size_t lines = 0;
        ScriptReader reader(text);
        while (reader.readLine()) ++lines;
        ASSERT_EQ(countScriptLines(text), lines) << round;
    }
}

TEST(ScriptBatches, LoginDataInsideLiteralsKeepTheLiteralClosed) {
    const MarkerValues values{"ZDATA_INSTALC", "O'Brien", "Tajn'e1", "SRV'X"};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CREATE LOGIN [x] WITH PASSWORD = '%$Heslo%'", "CREATE LOGIN [x] WITH PASSWORD = 'Tajn''e1'"},
        {"select N'a''%$heslo%''b', %$Heslo%", "select N'a''Tajn''e1''b', Tajn'e1"},
        {"exec p '%$Jmeno%', '%$SQLSERVER%'", "exec p 'O''Brien', 'SRV''X'"},
        // An apostrophe in a comment or a quoted name opens no literal.
        {"-- it's\nselect %$Heslo%", "-- it's\nselect Tajn'e1"},
        {"/* it's */ select [a'b], \"c'd\", %$Heslo%", "/* it's */ select [a'b], \"c'd\", Tajn'e1"},
        {"select '/*', '%$Heslo%'", "select '/*', 'Tajn''e1'"},
    };
    for (const auto& [batch, expected] : cases) {
        std::string text = batch;
        replaceMarkers(text, values);
        EXPECT_EQ(text, expected) << batch;
    }
}

TEST(ScriptBatches, ReplacesMarkersInOrderAndByCase) {
    const MarkerValues values{"ZDATA_INSTALC", "sa", "tajne", "SRV\\SQL"};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"select * from /*%ZDATA_INSTAL%*/REI_TABULKY", "select * from ZDATA_INSTALC..REI_TABULKY"},
        {"/*%zdata_instal%*/T", "/*%zdata_instal%*/T"},
        {"select * from /*%R_%*/C0000", "select * from R_C0000"},
        {"%$jmeno% %$JMENO% %$Heslo% %$sqlserver%", "sa sa tajne SRV\\SQL"},
        {"like '%abc%'", "like '%abc%'"},
        {"no marker", "no marker"},
    };
    for (const auto& [batch, expected] : cases) {
        std::string text = batch;
        replaceMarkers(text, values);
        EXPECT_EQ(text, expected) << batch;
    }
    // Each replacement works on the result of the previous one.
    std::string chained = "%$Jmeno%";
    replaceMarkers(chained, {"I", "%$SQLSERVER%", "", "SRV"});
    EXPECT_EQ(chained, "SRV");
    EXPECT_EQ(findMarkers("x %$HESLO% y"), kPasswordMarkerFound);
    EXPECT_EQ(findMarkers("%$Hesl% /*%R_%*/%"), kRMarkerFound);
    EXPECT_EQ(findMarkers("/*%ZDATA_INSTAL%*/%$jmeno%%$SQLServer%"),
              kInstalMarkerFound | kLoginMarkerFound | kServerMarkerFound);
}

}  // namespace
}  // namespace vz
