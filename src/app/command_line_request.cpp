/*
 * Sorts the command line before any part of the program is built. startRequestOf picks a run, the
 * usage or version text, or one of two refusals, and endStartEarly writes the log and the run
 * report by itself for a refused start. Each function reads the mode again through
 * startParametersOf, so all of them agree for the same parameters. argumentsTaken bounds how many
 * arguments a mode accepts, and shownArgument decides how each argument appears in the log and on
 * standard error; startLine and surplusArgumentText both go through it.
 */
#include "app/command_line_request.h"

#include <exception>

#include "app/run_end.h"
#include "app/startup.h"
#include "platform/command_line.h"
#include "run/run_report.h"
#include "run/run_state.h"
#include "support/file_utils.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/text_utils.h"

namespace vz {

namespace {

// An empty argument is no switch. Both "/" and "-" count, so "-x" and "/x" are judged alike.
bool isSwitch(const std::string& argument) {
    return !argument.empty() && (argument[0] == '/' || argument[0] == '-');
}

// How many arguments a mode takes, its own switch included.
std::size_t argumentsTaken(RunMode mode) {
    // The count doubles as the index of the first surplus argument: with "/AUTO x", 1 is taken and
    // parameters[1] is the surplus one.
    switch (mode) {
        case RunMode::autoStart:
        case RunMode::preview: return 1;
        case RunMode::zemoStart:
        case RunMode::sluzbaStart:
        case RunMode::newDatabase: return 2;
        // The largest size_t, so `parameters.size() > argumentsTaken(mode)` never holds and a mode
        // not listed here is never refused for surplus arguments.
        default: return static_cast<std::size_t>(-1);
    }
}

// An argument as the log and standard error may show it.
std::string shownArgument(const std::vector<std::string>& parameters, std::size_t index) {
    // Precondition: index is below parameters.size(). Index 0, the mode switch, is always shown,
    // and so is the database name of "/NOVADATABAZE". A switch is shown too, except in slot 1 of a
    // two-argument mode, where it is the password: "/ZEMOSTART -abc" hides "-abc", while "/AUTO
    // /NAHLED" shows "/NAHLED". Every other argument becomes "*****".
    const RunMode mode = startParametersOf(parameters).mode;
    const bool name = index == 1 && mode == RunMode::newDatabase;
    if (index == 0 || name || (isSwitch(parameters[index]) && !(index == 1 && argumentsTaken(mode) == 2)))
        return quoteArgument(parameters[index]);
    return "*****";
}

}  // namespace

StartRequest startRequestOf(const std::vector<std::string>& parameters) {
    // No arguments at all means a run; the mode startParametersOf reads for them decides what
    // follows.
    if (parameters.empty()) return StartRequest::run;
    // The comparison is on the uppercased text, so "-h", "-H" and "--help" all match.
    const std::string first = upperAscii(parameters[0]);
    if (first == "/?" || first == "-?" || first == "/HELP" || first == "-H" || first == "--HELP")
        return StartRequest::usage;
    // Usage and version are decided before the surplus check, so "/? x" still prints the usage.
    if (first == "/VERZE" || first == "--VERSION") return StartRequest::version;
    const RunMode mode = startParametersOf(parameters).mode;
    // Only a switch that startParametersOf maps to no mode, and so to the interactive one, is
    // unknown; the first argument is uppercased here, which does not change whether it is a
    // switch.
    if (isSwitch(first) && mode == RunMode::interactive) return StartRequest::unknownSwitch;
    if (parameters.size() > argumentsTaken(mode)) return StartRequest::surplusArgument;
    return StartRequest::run;
}

std::string surplusArgumentText(const std::vector<std::string>& parameters) {
    const RunMode mode = startParametersOf(parameters).mode;
    const std::size_t surplus = argumentsTaken(mode);
    // Empty when nothing is surplus, which includes every mode whose bound is the largest size_t.
    if (surplus >= parameters.size()) return {};
    // Example: "/AUTO secret" gives surplus 1; "secret" is no switch, so it shows as "*****" and
    // the text names the "2. parametr" (1-based) instead of its value.
    const std::string shown = shownArgument(parameters, surplus);
    return std::string("Režim ") + CurrentRunMode(mode).reportName() + " nebere další parametr: " +
           (shown == "*****" ? std::to_string(surplus + 1) + ". parametr (jeho hodnota se nevypisuje)" : shown);
}

std::string startLine(const std::vector<std::string>& parameters) {
    std::string arguments;
    // Arguments are joined by single spaces, each in the form shownArgument gives it.
    for (std::size_t i = 0; i < parameters.size(); ++i) arguments += (i ? " " : "") + shownArgument(parameters, i);
    // With an unknown switch startParametersOf has fallen back to the interactive mode, so that
    // mode's name would mislead; the line says no mode was taken.
    const std::string mode = startRequestOf(parameters) == StartRequest::unknownSwitch
                                 ? std::string("žádný (neznámý parametr)")
                                 : std::string(CurrentRunMode(startParametersOf(parameters).mode).reportName());
    return "Režim " + mode + ", parametry: " + (arguments.empty() ? std::string("žádné") : arguments);
}

std::string usageText() {
    return "vurazavur: instalace a reinstalace databází ZEMO na SQL Serveru\n"
           "\n"
           "Použití:\n"
           "  vurazavur                       okno programu (obsluha u obrazovky)\n"
           "  vurazavur /AUTO                 reinstalace databáze Rei_DATABAZE bez obsluhy\n"
           "  vurazavur /SLUZBASTART [heslo]  reinstalace spuštěná službou aplikace, bez obsluhy\n"
           "  vurazavur /ZEMOSTART [heslo]    úvodní stránka pro aplikaci; reinstalaci spouští obsluha\n"
           "  vurazavur /NOVADATABAZE název   založení nové databáze ze vzoru, bez obsluhy\n"
           "  vurazavur /NAHLED               náhled změn databáze Rei_DATABAZE, bez obsluhy\n"
           "                                  (obnoví instalační databázi ze zálohy sady, není-li BEZRESTORE=1)\n"
           "  vurazavur /? | -? | /HELP | -h | --help   tento text\n"
           "  vurazavur /VERZE | --version    verze programu\n"
           "\n"
           "Heslo pro /ZEMOSTART a /SLUZBASTART: druhý parametr. Bez něj, a v ostatních režimech bez hesla\n"
           "ve vurazavur.ini, se čte z proměnné prostředí VURAZAVUR_HESLO. OVERENIWINDOWS=1 v sekci SQL:\n"
           "přihlášení účtem, pod kterým program běží (Windows), bez jména a hesla.\n"
           "\n"
           "Návratové kódy režimů bez obsluhy:\n"
           "   0  běh skončil bez chyby\n"
           "   2  přihlášení se nezdařilo (server neodpověděl, nebo odmítl jméno či heslo)\n"
           "   3  zámek reinstalace nebo kontrola serveru běh odmítly\n"
           "   4  záloha databáze se nezdařila\n"
           "   5  reinstalační databázi nelze připravit\n"
           "   6  chyba zastavila reinstalaci nebo náhled, nebo se přerušilo spojení se serverem\n"
           "   7  databáze Rei_DATABAZE na serveru není\n"
           "   8  /NOVADATABAZE: databáze nebyla založena\n"
           "   9  databáze by ztratila data (/NAHLED, ZTRATADAT=STOP)\n"
           "  10  nic se nespustilo: neznámý nebo nadbytečný parametr, vurazavur.ini chybí nebo v něm chybí\n"
           "      klíč, chybí obrazovka, log nelze zapsat\n"
           "  11  reinstalace doběhla, ale některé příkazy SQL skončily chybou\n"
           "\n"
           "Soubory ve složce programu: konfigurace vurazavur.ini; log běhu vurazavurA.log, který se na konci\n"
           "připojí k vurazavur.log; zpráva o běhu vurazavur-run.json; náhledy změn\n"
           "vurazavur-nahled-<databáze>-<čas>.html a .json.\n";
}

std::string versionText(const std::string& buildStamp) { return "vurazavur " + buildStamp + "\n"; }

bool servedWithoutDisplay(StartRequest request, RunMode mode) {
    // Every answer other than a run only prints a text or refuses, so it needs no display; a run
    // needs none only when its mode starts by itself.
    return request != StartRequest::run || CurrentRunMode(mode).startsItself();
}

std::string noDisplayText() {
    return "Není k dispozici obrazovka (DISPLAY ani WAYLAND_DISPLAY nejsou nastaveny). Okno programu potřebuje "
           "obsluhu u obrazovky; bez ní spusťte vurazavur /AUTO, /SLUZBASTART, /NOVADATABAZE nebo /NAHLED.";
}

int endStartEarly(const std::filesystem::path& executable, const std::vector<std::string>& parameters,
                  const std::string& mode, const std::string& cause, const std::string& reason) {
    const std::filesystem::path folder = executable.parent_path();
    // The configuration beside the program, if there is one, sets the size of the log.
    const Settings settings = readSettings(settingsFileBeside(executable));
    Log log(executable, &settings);
    noteUnfinishedEarlier(folder, log);
    log.line("Nová Instalace (vurazavur.exe)");
    log.line(startLine(parameters));
    log.line("Nic se nespustí: " + reason);
    // The earlier report is removed before writing, so if the write fails no report of an earlier
    // run is left in its place.
    RunReport::removeEarlier(folder);
    RunReport report;
    report.start(mode, {});
    const RunEnd end{ExitStartRefused, cause, reason};
    try {
        report.write(folder, end);
    } catch (const std::exception& e) {
        log.line("Soubor vurazavur-run.json nelze zapsat: " + std::string(e.what()));
    }
    log.line(exitLine(end));
    // The cumulative log is set aside when it has reached its limit, before this run's log is
    // appended to it.
    log.setAsideFullCumulativeLog(settings.logMaxMegabytes);
    log.PripojLog();
    return ExitStartRefused;
}

}  // namespace vz
