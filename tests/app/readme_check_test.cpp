// The README's command line, exit statuses and run report causes, read against the program's own
// answers: an administrator's table must not drift from the code it describes.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line_request.h"
#include "app/startup.h"
#include "fakes/repository_file.h"
#include "run/run_report.h"
#include "run/run_state.h"
#include "support/text_utils.h"
#include "twin/twin_status.h"

namespace vz {
namespace {

const std::vector<int> kProgramStatuses{ExitRunEnded,     ExitLoginRefused,      ExitLockRefused,
                                        ExitBackupFailed, ExitInstallDatabaseFailed, ExitRunFailed,
                                        ExitDatabaseNotFound, ExitNewDatabaseFailed, ExitDataLoss,
                                        ExitStartRefused, ExitStatementErrors};

std::vector<std::string> textLinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of the README's section under `heading` ("## Exit status"), up to the next heading
// of that level or above.
std::vector<std::string> readmeSection(const std::string& heading) {
    std::vector<std::string> section;
    bool inside = false;
    for (const auto& line : textLinesOf(test::repositoryFile("README.md"))) {
        if (line.rfind("## ", 0) == 0 || line.rfind("# ", 0) == 0) inside = line == heading;
        else if (inside) section.push_back(line);
    }
    return section;
}

// The cells of a table row ("| a | b |"), trimmed; none for a line that is not a row.
std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    if (row.rfind("| ", 0) != 0) return cells;
    std::istringstream in(row.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
        const auto first = cell.find_first_not_of(' ');
        const auto last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

// The words in backticks of a text.
std::vector<std::string> quotedCode(const std::string& text) {
    std::vector<std::string> words;
    for (std::size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open)) {
        const std::size_t close = text.find('`', open + 1);
        if (close == std::string::npos) break;
        words.push_back(text.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return words;
}

TEST(ReadmeCheck, TheExitStatusTableHoldsEveryStatusOfTheProgramAndItsTwinAndNoOther) {
    std::set<int> documented;
    for (const auto& line : readmeSection("## Exit status")) {
        const auto cells = cellsOf(line);
        if (!cells.empty() && !cells[0].empty() && std::isdigit(static_cast<unsigned char>(cells[0][0]))) {
            EXPECT_TRUE(documented.insert(std::stoi(cells[0])).second) << "twice: " << cells[0];
        }
    }
    std::set<int> expected(kProgramStatuses.begin(), kProgramStatuses.end());
    expected.insert(twin::ExitProgramNotRun);
    EXPECT_EQ(documented, expected);
}

TEST(ReadmeCheck, TheRunReportNamesTheCauseTokenOfEachStatus) {
    std::string causeRow;
    for (const auto& line : readmeSection("## Run report (`vurazavur-run.json`)"))
        if (line.rfind("| `cause` |", 0) == 0) causeRow = line;
    ASSERT_FALSE(causeRow.empty());
    for (const int status : kProgramStatuses) {
        if (status == ExitRunEnded) continue;
        const std::string token = "`" + exitCauseOf(status) + "`";
        const std::string named =
            status == ExitStartRefused ? token + " or `usage` (10)" : token + " (" + std::to_string(status) + ")";
        EXPECT_NE(causeRow.find(named), std::string::npos) << named;
    }
}

TEST(ReadmeCheck, TheUsageTellsTheProgramsStatusesAndThePreviewsRestore) {
    std::set<int> told;
    std::string previewLines;
    bool afterPreview = false;
    for (const auto& line : textLinesOf(usageText())) {
        // "   2  přihlášení se nezdařilo ...": a status, its number right-aligned in four columns.
        if (line.size() > 6 && line.substr(4, 2) == "  " && std::isdigit(static_cast<unsigned char>(line[3])) &&
            line.find_first_not_of(' ') >= 2)
            told.insert(std::stoi(line.substr(0, 4)));
        if (line.find("/NAHLED  ") != std::string::npos) afterPreview = true;
        else if (afterPreview && line.rfind("       ", 0) != 0) afterPreview = false;
        if (afterPreview) previewLines += line;
    }
    EXPECT_EQ(told, std::set<int>(kProgramStatuses.begin(), kProgramStatuses.end()));
    EXPECT_NE(previewLines.find("BEZRESTORE=1"), std::string::npos) << previewLines;
}

// Each switch of the README's command-line table asks the program for what the row says, and
// each form the usage shows is in the table.
TEST(ReadmeCheck, TheCommandLineTableAsksWhatTheProgramAnswers) {
    std::set<std::string> documented;
    bool previewRestores = false;
    for (const auto& line : readmeSection("## Command line")) {
        const auto cells = cellsOf(line);
        if (cells.size() < 2) continue;
        for (const auto& form : quotedCode(cells[0])) {
            // A switch: its sign and a name ("`/` or `-`" alone are signs the text speaks of).
            const std::string word = form.substr(0, form.find(' '));
            if (word.size() < 2 || (word[0] != '/' && word[0] != '-')) continue;
            documented.insert(word);
            const StartRequest request = startRequestOf({word});
            if (cells[1].rfind("prints the usage", 0) == 0)
                EXPECT_EQ(request, StartRequest::usage) << word;
            else if (cells[1].rfind("prints `vurazavur` and the build stamp", 0) == 0)
                EXPECT_EQ(request, StartRequest::version) << word;
            else
                EXPECT_NE(startParametersOf({word}).mode, RunMode::interactive) << word;
            if (word == "/NAHLED") previewRestores = cells[1].find("unless `BEZRESTORE=1`") != std::string::npos;
        }
    }
    EXPECT_TRUE(previewRestores);
    for (const auto& line : textLinesOf(usageText())) {
        if (line.rfind("  vurazavur ", 0) != 0) continue;
        std::istringstream words(line.substr(12));
        for (std::string word; words >> word && (word[0] == '/' || word[0] == '-' || word == "|");) {
            if (word != "|") {
                EXPECT_EQ(documented.count(word), 1u) << word << " of the usage is not in the README";
            }
        }
    }
}

TEST(ReadmeCheck, TheVersionShownIsTheOneItPrints) {
    const std::string version = versionText("DATECOMPILE:202612140530");
    EXPECT_NE(test::repositoryFile("README.md").find(version.substr(0, version.size() - 1)), std::string::npos);
}

// The sample configuration of the Windows package holds every key of the README's table, each
// commented out in its section, and no other.
TEST(ReadmeCheck, TheSampleConfigurationHoldsEveryKeyOfTheTable) {
    std::set<std::string> documented;
    for (const auto& line : readmeSection("## Configuration: `vurazavur.ini` beside the executable")) {
        const auto cells = cellsOf(line);
        if (cells.size() < 2 || quotedCode(cells[0]).size() != 1 || quotedCode(cells[1]).size() != 1) continue;
        documented.insert(upperAscii(quotedCode(cells[0])[0] + "/" + quotedCode(cells[1])[0]));
    }
    std::set<std::string> sampled;
    std::string section;
    for (const auto& line : textLinesOf(test::repositoryFile("packaging/windows/vurazavur.ini"))) {
        if (line.rfind('[', 0) == 0) section = line.substr(1, line.find(']') - 1);
        const auto equals = line.find('=');
        if (line.rfind(';', 0) == 0 && equals != std::string::npos && line.find(' ') > equals)
            sampled.insert(upperAscii(section + "/" + line.substr(1, equals - 1)));
    }
    EXPECT_GT(documented.size(), 30u);
    EXPECT_EQ(sampled, documented);
}

}  // namespace
}  // namespace vz
