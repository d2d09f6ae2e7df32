#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line_request.h"
#include "app/startup.h"

namespace vz {
namespace {

// Each usage form, the version, an unknown switch and the modes; what a start without a display
// does with each.
TEST(CommandLineRequest, TheFirstParameterAsksForTheUsageTheVersionARunOrNothingKnown) {
    struct Case {
        std::vector<std::string> parameters;
        StartRequest request;
        bool withoutDisplay;   // served by the offscreen platform; else refused
    };
    const Case cases[] = {
        {{"/?"}, StartRequest::usage, true},
        {{"-?"}, StartRequest::usage, true},
        {{"/help"}, StartRequest::usage, true},
        {{"-h"}, StartRequest::usage, true},
        {{"--help"}, StartRequest::usage, true},
        {{"/VERZE"}, StartRequest::version, true},
        {{"--version"}, StartRequest::version, true},
        {{"/AUTOSTART"}, StartRequest::unknownSwitch, true},
        {{"-AUTO"}, StartRequest::unknownSwitch, true},
        {{"--"}, StartRequest::unknownSwitch, true},
        {{"/AUTO"}, StartRequest::run, true},
        {{"/sluzbastart", "heslo"}, StartRequest::run, true},
        {{"/NOVADATABAZE", "Skola"}, StartRequest::run, true},
        {{"/NAHLED"}, StartRequest::run, true},
        {{"/ZEMOSTART"}, StartRequest::run, false},   // its operator starts the run on its page
        {{}, StartRequest::run, false},
        {{"soubor.txt"}, StartRequest::run, false},    // not a switch: the interactive mode, as ever
        // More arguments than the mode takes: refused before anything is attempted.
        {{"/AUTO", "/NAHLED"}, StartRequest::surplusArgument, true},
        {{"/NAHLED", "FIRMA"}, StartRequest::surplusArgument, true},
        {{"/ZEMOSTART", "heslo", "navic"}, StartRequest::surplusArgument, true},
        {{"/SLUZBASTART", "heslo", "/AUTO"}, StartRequest::surplusArgument, true},
        {{"/NOVADATABAZE", "Skola", "Druha"}, StartRequest::surplusArgument, true},
    };
    for (const auto& c : cases) {
        const std::string label = c.parameters.empty() ? "(none)" : c.parameters[0];
        const StartRequest request = startRequestOf(c.parameters);
        EXPECT_EQ(request, c.request) << label;
        EXPECT_EQ(servedWithoutDisplay(request, startParametersOf(c.parameters).mode), c.withoutDisplay) << label;
    }
}

// The reason of a surplus argument and the log's line of the arguments name a switch as given;
// a password, or anything that may be one, never shows.
TEST(CommandLineRequest, SurplusArgumentsAndTheStartLineNeverShowWhatMayBeAPassword) {
    EXPECT_EQ(surplusArgumentText({"/AUTO", "/NAHLED"}), "Režim /AUTO nebere další parametr: /NAHLED");
    EXPECT_EQ(surplusArgumentText({"/auto", "Tajne-heslo1"}),
              "Režim /AUTO nebere další parametr: 2. parametr (jeho hodnota se nevypisuje)");
    EXPECT_EQ(surplusArgumentText({"/ZEMOSTART", "-heslo", "Tajne-heslo1"}),
              "Režim /ZEMOSTART nebere další parametr: 3. parametr (jeho hodnota se nevypisuje)");

    struct Case {
        std::vector<std::string> parameters;
        std::string line;
    };
    const Case cases[] = {
        {{}, "Režim interaktivní, parametry: žádné"},
        {{"/AUTO"}, "Režim /AUTO, parametry: /AUTO"},
        {{"/ZEMOSTART", "-Tajne heslo"}, "Režim /ZEMOSTART, parametry: /ZEMOSTART *****"},
        {{"/sluzbastart", "Tajne-heslo1"}, "Režim /SLUZBASTART, parametry: /sluzbastart *****"},
        {{"/NOVADATABAZE", "Nová škola"}, "Režim /NOVADATABAZE, parametry: /NOVADATABAZE \"Nová škola\""},
        {{"/AUTO", "Tajne-heslo1"}, "Režim /AUTO, parametry: /AUTO *****"},
        {{"/AUTOSTART"}, "Režim žádný (neznámý parametr), parametry: /AUTOSTART"},
    };
    for (const auto& c : cases) EXPECT_EQ(startLine(c.parameters), c.line);
}

TEST(CommandLineRequest, TheUsageNamesEveryModeEveryExitStatusAndTheFiles) {
    const std::string usage = usageText();
    for (const char* part : {"/AUTO", "/SLUZBASTART [heslo]", "/ZEMOSTART [heslo]", "/NOVADATABAZE název", "/NAHLED",
                             "--help", "--version", "VURAZAVUR_HESLO", "  10  ", "  11  ", "vurazavur.ini",
                             "vurazavurA.log", "vurazavur.log", "vurazavur-run.json", "vurazavur-nahled-"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    EXPECT_EQ(versionText("DATECOMPILE:202412130900"), "vurazavur DATECOMPILE:202412130900\n");
}

}  // namespace
}  // namespace vz
