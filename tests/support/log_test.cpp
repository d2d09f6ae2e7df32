#include <gtest/gtest.h>

#include <regex>

#include "fakes/scripted_ui.h"
#include "fakes/temp_dir.h"
#include "support/log.h"
#include "support/unit_vars.h"

namespace vz {
namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SouborIni = (dir / "vurazavur.ini").string();
        JenDoLogu = false;
        log.setUi(&ui);
    }
    test::TempDir dir;
    test::ScriptedUi ui;
    Log log{dir / "vurazavur"};
};

TEST_F(LogTest, LineHasStampTextBlankAndCrLf) {
    log._log("Nová Instalace (vurazavur.exe)", "0");
    log._log("", "0");
    const std::string content = dir.read("vurazavurA.log");
    const std::regex line(R"(\d{1,2}\.\d{1,2}\.\d{4} \d{2}\.\d{2}\.\d{2}\.\d{3} Nová Instalace \(vurazavur\.exe\) \r\n)"
                          R"(\d{1,2}\.\d{1,2}\.\d{4} \d{2}\.\d{2}\.\d{2}\.\d{3}  \r\n)");
    EXPECT_TRUE(std::regex_match(content, line)) << content;
}

TEST_F(LogTest, SecretsAreMaskedInEveryLine) {
    log.addSecret("tajneheslo");
    log._log("Password=tajneheslo;User ID=sa", "0");
    EXPECT_EQ(dir.read("vurazavurA.log").find("tajneheslo"), std::string::npos);
    EXPECT_EQ(maskConnectionString("Provider=X;User ID=sa;Password=a;b;Initial Catalog=m"),
              "Provider=X;User ID=sa;Password=*****;b;Initial Catalog=m");
    EXPECT_EQ(maskConnectionString("User ID=sa;Password=\"a;\"\"b\";Data Source=x"),
              "User ID=sa;Password=*****;Data Source=x");
}

}  // namespace
}  // namespace vz
