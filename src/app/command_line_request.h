#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "run/run_mode.h"

namespace vz {

// What the command line asks before any mode is taken: a run (of the mode `startParametersOf`
// reads), the usage text, the version, or a switch that names nothing the program knows. A
// mistyped switch of a scheduled task must end with a status, not open a window nobody sees.
// A mode given more arguments than it takes (`/AUTO /NAHLED`) is refused the same way: the
// surplus argument is a mistake, and ignoring it could run what was not meant.
enum class StartRequest { run, usage, version, unknownSwitch, surplusArgument };

// The first parameter: "/?", "-?", "/HELP", "-h", "--help" ask for the usage; "/VERZE" and
// "--version" for the version; any other that begins with "/" or "-" and is no mode is unknown.
// "/AUTO" and "/NAHLED" take nothing more; "/ZEMOSTART", "/SLUZBASTART" (the password) and
// "/NOVADATABAZE" (the name) one argument; the interactive mode is not asked.
StartRequest startRequestOf(const std::vector<std::string>& parameters);

// The reason of a refused surplus argument. An argument that is no switch is not repeated: it
// may be a password put where it does not belong.
std::string surplusArgumentText(const std::vector<std::string>& parameters);

// The log's first line of a start after the version: the mode and the arguments. The password
// of "/ZEMOSTART" and "/SLUZBASTART", and every further argument that is no switch, shows as "*****".
std::string startLine(const std::vector<std::string>& parameters);

// The usage text: each mode with its argument, the exit statuses, where the files are.
std::string usageText();
// "vurazavur " + the build stamp.
std::string versionText(const std::string& buildStamp);

// Without a display the texts and the modes that start by themselves use the offscreen
// platform; the interactive mode and "/ZEMOSTART" wait for an operator and cannot.
bool servedWithoutDisplay(StartRequest request, RunMode mode);
// What the interactive mode says on standard error when there is no display.
std::string noDisplayText();

// A start that ends before the program's parts are built (an unknown switch, no display): its
// reason goes to the log beside the executable and into `vurazavur-run.json` with `cause`.
// Answers the exit status, 10.
int endStartEarly(const std::filesystem::path& executable, const std::vector<std::string>& parameters,
                  const std::string& mode, const std::string& cause, const std::string& reason);

}  // namespace vz
