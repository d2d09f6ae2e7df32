#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fakes/test_app.h"
#include "run/run_mode.h"

namespace vz {
namespace {

// Every box of every mode is in the log once, whoever shows it (the window, a step through the
// operator, the log's and the run's error reports), and a question's answer with it.
TEST(MessageBoxLog, EveryBoxOfEveryModeIsLoggedOnce) {
    struct Kind {
        const char* name;
        std::function<void(test::TestApp&, const std::string&)> show;
    };
    const Kind kinds[] = {
        {"information", [](test::TestApp& t, const std::string& text) { t.app->window.showMessage("Titulek", text); }},
        {"warning",
         [](test::TestApp& t, const std::string& text) {
             t.app->window.showMessage("Titulek", text, Ui::MessageKind::warning);
         }},
        {"error", [](test::TestApp& t, const std::string& text) { t.app->person.tellError("Titulek", text); }},
        {"question", [](test::TestApp& t, const std::string& text) { t.app->person.ask("Upozornění", text); }},
        {"log's error box", [](test::TestApp& t, const std::string& text) { t.app->log._ShowError("Chyba ", text); }},
        {"run's error box",
         [](test::TestApp& t, const std::string& text) { t.app->progress._error("Chyba u SQL prikazu", text, true); }},
    };
    const RunMode modes[] = {RunMode::interactive, RunMode::autoStart,  RunMode::zemoStart,
                             RunMode::sluzbaStart, RunMode::newDatabase, RunMode::preview};
    int box = 0;
    for (const RunMode mode : modes) {
        for (const Kind& kind : kinds) {
            // The error reports are boxes unless errors go only to the log; either way one line.
            for (const bool onlyToLog : {false, true}) {
                const std::string text = "Obsah okna číslo " + std::to_string(++box);
                SCOPED_TRACE(std::string(kind.name) + " " + text);
                test::TestApp t(false);
                t.writeIni("[SQL]\nAUTOZPRAVA=5\n");
                t.app->state.mode = CurrentRunMode(mode);
                t.app->log.sendErrorsToLogOnly(onlyToLog);
                kind.show(t, text);
                EXPECT_EQ(t.logCopies(text), 1) << t.logText();
                if (std::string(kind.name) == "question") {
                    EXPECT_EQ(t.logCopies("Odpověď: Ano"), 1) << t.logText();
                }
            }
        }
    }
}

}  // namespace
}  // namespace vz
