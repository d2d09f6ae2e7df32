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
    };
    for (const auto& c : cases) {
        const std::string label = c.parameters.empty() ? "(none)" : c.parameters[0];
        const StartRequest request = startRequestOf(c.parameters);
        EXPECT_EQ(request, c.request) << label;
        EXPECT_EQ(servedWithoutDisplay(request, startParametersOf(c.parameters).mode), c.withoutDisplay) << label;
    }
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
