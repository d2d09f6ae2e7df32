#include "fakes/test_app.h"

#include <algorithm>
#include <sstream>

#include "support/file_utils.h"

namespace vz::test {

TestApp::TestApp(bool connect, const std::string& folderNameEnd) : dir(folderNameEnd) {
    settings = readSettings(settingsFileBeside(dir / "vurazavur"));
    factory = server.factory();
    ui = std::make_unique<ScriptedUi>();
    program = std::make_unique<Installer>(dir / "vurazavur", settings, *ui, os, *factory);
    app = &InstallerAccess::parts(*program);
    // Nobody waits for the pause before a statement is sent again.
    app->sql.setSleeper([](std::chrono::milliseconds) {});
    app->exec.setSleeper([](std::chrono::milliseconds) {});
    ui->setQueue(&app->calls);
    app->state.FTemp = utf8Of(dir.path());
    if (connect) {
        auto& s = app->state;
        s.ADC_master->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=SRV");
        s.ADC_INSTAL->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=ZDATA_INSTALC;Data Source=SRV");
        s.target.ADC_data->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=FIRMA;Data Source=SRV");
        s.ADC_master->open();
        s.ADC_INSTAL->open();
        s.target.ADC_data->open();
        // Tests start with an empty record; the statements of connecting are tested on their own.
        server.clear();
    }
}

TestApp::~TestApp() {
    app = nullptr;
    program.reset();
}

void TestApp::writeIni(const std::string& content) {
    dir.write("vurazavur.ini", content);
    settings = readSettings(settingsFileBeside(dir / "vurazavur"));
}

std::string TestApp::logText() const { return dir.readLog("vurazavurA.log"); }

std::vector<std::string> TestApp::logLines() const {
    std::vector<std::string> lines;
    std::istringstream in(logText());
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "d.m.yyyy hh.nn.ss.zzz " + text + " "
        const auto first = line.find(' ');
        const auto second = first == std::string::npos ? first : line.find(' ', first + 1);
        std::string text = second == std::string::npos ? line : line.substr(second + 1);
        if (!text.empty() && text.back() == ' ') text.pop_back();
        lines.push_back(text);
    }
    return lines;
}

bool TestApp::logHas(const std::string& fragment) const { return logText().find(fragment) != std::string::npos; }

int TestApp::logCopies(const std::string& fragment) const {
    const std::string log = logText();
    int copies = 0;
    for (auto at = log.find(fragment); at != std::string::npos; at = log.find(fragment, at + fragment.size())) ++copies;
    return copies;
}

void TestApp::chooseCurrentDatabase(int index) {
    DatabaseChoice choice = app->selection.databaseChoice();
    choice.current = index;
    app->selection.takeDatabaseChoice(choice);
}

void TestApp::markDatabase(int index, bool marked) {
    DatabaseChoice choice = app->selection.databaseChoice();
    auto& marks = choice.marked;
    marks.erase(std::remove(marks.begin(), marks.end(), index), marks.end());
    if (marked) marks.push_back(index);
    app->selection.takeDatabaseChoice(choice);
}

}  // namespace vz::test
