/*
 * Tests of the preview button on the choice page, run against a fake app whose server is scripted
 * with a database that loses data and with install and customer databases. A preview needs a
 * chosen current database; it then shows one report window, writes an HTML and a JSON file beside
 * the log and lists both in the run's report.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "engine/preview_files.h"
#include "engine/preview_world.h"
#include "fakes/reinstall_scenario.h"
#include "fakes/test_app.h"
#include "support/json_document.h"

namespace vz {
namespace {

// Returns the preview files of the FIRMA database in the folder, sorted by name so that, for one
// preview, the .html file comes before the .json file.
std::vector<std::filesystem::path> previewFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("vurazavur-nahled-FIRMA-", 0) == 0) out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// "Náhled změn" on the choice page: the current database, previewed against the prepared
// install database, shown in a window of its own and written beside the log.
TEST(PreviewWorkflow, TheButtonShowsTheCurrentDatabaseAndWritesBothFiles) {
    test::TestApp t;
    t.app->log.sendErrorsToLogOnly(true);
    t.app->state.FObnovainstal = true;
    t.app->state.FServer = "SRV";
    test::scriptLossyDatabase(t.server);
    test::scriptInstallAndCustomer(t.server);
    t.app->selection.listDatabases({"JINA", "FIRMA"});
    // Index 1 of the listed names picks FIRMA.
    t.chooseCurrentDatabase(1);

    t.app->previewWorkflow.previewCurrentDatabase();

    ASSERT_EQ(t.ui->reports.size(), 1u);
    const auto& report = t.ui->reports[0];
    EXPECT_EQ(report.title, "Náhled změn databáze FIRMA");
    EXPECT_NE(report.html.find("<td>Stara</td><td>12</td>"), std::string::npos);
    const auto files = previewFiles(t.dir.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].extension(), ".html");
    EXPECT_EQ(files[1].extension(), ".json");
    EXPECT_EQ(report.savedAs, files[0].string());
    const JsonDocument json = JsonDocument::parse(t.dir.read(files[1].filename().string()));
    EXPECT_EQ(json["dataLoss"]["losesData"], true);
    EXPECT_EQ(json["schemaVersion"], kPreviewSchemaVersion);
    const std::string created = json["created"];
    // The creation time must be an ISO 8601 local time with its offset from UTC, such as
    // 2024-05-09T10:01:00+02:00.
    EXPECT_TRUE(std::regex_match(created, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)"))) << created;
    EXPECT_TRUE(t.logHas("Zrušená tabulka Stara: řádků 12"));
    // The run's report names both files.
    const JsonDocument run = JsonDocument::parse(t.app->state.runReport.json({}));
    EXPECT_EQ(run["previewFiles"], JsonDocument({files[0].string(), files[1].string()}));
}

TEST(PreviewWorkflow, TheButtonWithoutACurrentDatabaseAsksForOne) {
    test::TestApp t;
    t.app->selection.listDatabases({"FIRMA"});
    // Index -1 leaves no current database.
    t.chooseCurrentDatabase(-1);
    t.app->previewWorkflow.previewCurrentDatabase();
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].text, "Není vybraná žádná databáze ");
    EXPECT_TRUE(t.ui->reports.empty());
    // Without a database the preview stops before any SQL is sent.
    EXPECT_TRUE(t.server.sql().empty());
}

}  // namespace
}  // namespace vz
