#include <gtest/gtest.h>

#include "fakes/test_app.h"
#include "run/operator.h"
#include "run/run_mode.h"
#include "run/run_state.h"

namespace vz {
namespace {

// The steps' messages and questions go through the program's boxes: logged and closing
// themselves after AUTOZPRAVA seconds in the unattended modes, answered by the operator otherwise,
// and logged in every mode.
TEST(UiOperator, AnswersAsTheWindowsBoxesDo) {
    test::TestApp t(false);
    Operator& person = t.app->person;
    t.writeIni("[SQL]\nAUTOZPRAVA=5\n");
    t.ui->nobodyAnswers = true;
    t.app->state.mode = CurrentRunMode(RunMode::autoStart);
    EXPECT_FALSE(person.ask("Upozornění", "Lze ji vymazat?"));
    person.tell(kApplicationTitle, "Nelze pokračovat v instalaci");
    EXPECT_TRUE(t.logHas("Dotaz \"Upozornění\": Lze ji vymazat?"));
    EXPECT_TRUE(t.logHas("Na dotaz nikdo neodpověděl, po 5 s se zavřel sám s odpovědí Ne"));
    EXPECT_TRUE(t.logHas(std::string("Zpráva \"") + kApplicationTitle + "\": Nelze pokračovat v instalaci"));
    EXPECT_EQ(t.ui->boxTimeouts, (std::vector<int>{5, 5}));

    t.app->state.mode = CurrentRunMode(RunMode::interactive);
    t.ui->answers = {false, true};
    EXPECT_FALSE(person.ask("Upozornění", "První?"));
    EXPECT_TRUE(person.ask("Upozornění", "Druhý?"));
    person.tell(kApplicationTitle, "Na obrazovce i v logu");
    EXPECT_TRUE(t.logHas("Dotaz \"Upozornění\": Druhý?"));
    EXPECT_TRUE(t.logHas("Odpověď: Ano"));
    EXPECT_TRUE(t.logHas(std::string("Zpráva \"") + kApplicationTitle + "\": Na obrazovce i v logu"));
    EXPECT_EQ(t.ui->boxTimeouts.size(), 2u);
    ASSERT_FALSE(t.ui->messages.empty());
    EXPECT_EQ(t.ui->messages.back().text, "Na obrazovce i v logu");
}

}  // namespace
}  // namespace vz
