#include "app/command_line_request.h"

#include <exception>

#include "app/startup.h"
#include "run/run_report.h"
#include "run/run_state.h"
#include "support/log.h"
#include "support/text_utils.h"

namespace vz {

StartRequest startRequestOf(const std::vector<std::string>& parameters) {
    if (parameters.empty()) return StartRequest::run;
    const std::string first = upperAscii(parameters[0]);
    if (first == "/?" || first == "-?" || first == "/HELP" || first == "-H" || first == "--HELP")
        return StartRequest::usage;
    if (first == "/VERZE" || first == "--VERSION") return StartRequest::version;
    const bool isSwitch = !first.empty() && (first[0] == '/' || first[0] == '-');
    if (isSwitch && startParametersOf(parameters).mode == RunMode::interactive) return StartRequest::unknownSwitch;
    return StartRequest::run;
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
           "Heslo pro /ZEMOSTART a /SLUZBASTART: druhý parametr, jinak proměnná prostředí VURAZAVUR_HESLO.\n"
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
           "  10  nic se nespustilo: neznámý parametr, chybějící klíč vurazavur.ini, chybí obrazovka,\n"
           "      log nelze zapsat\n"
           "  11  reinstalace doběhla, ale některé příkazy SQL skončily chybou\n"
           "\n"
           "Soubory ve složce programu: konfigurace vurazavur.ini; log běhu vurazavurA.log, který se na konci\n"
           "připojí k vurazavur.log; zpráva o běhu vurazavur-run.json; náhledy změn\n"
           "vurazavur-nahled-<databáze>-<čas>.html a .json.\n";
}

std::string versionText(const std::string& buildStamp) { return "vurazavur " + buildStamp + "\n"; }

bool servedWithoutDisplay(StartRequest request, RunMode mode) {
    return request != StartRequest::run || CurrentRunMode(mode).startsItself();
}

std::string noDisplayText() {
    return "Není k dispozici obrazovka (DISPLAY ani WAYLAND_DISPLAY nejsou nastaveny). Okno programu potřebuje "
           "obsluhu u obrazovky; bez ní spusťte vurazavur /AUTO, /SLUZBASTART, /NOVADATABAZE nebo /NAHLED.";
}

int endStartEarly(const std::filesystem::path& executable, const std::string& mode, const std::string& cause,
                  const std::string& reason) {
    const std::filesystem::path folder = executable.parent_path();
    Log log(executable);
    log.line("Nová Instalace (vurazavur.exe)");
    log.line("Nic se nespustí: " + reason);
    RunReport::removeEarlier(folder);
    RunReport report;
    report.start(mode, {});
    try {
        report.write(folder, {ExitStartRefused, cause, reason});
    } catch (const std::exception& e) {
        log.line("Soubor vurazavur-run.json nelze zapsat: " + std::string(e.what()));
    }
    log.PripojLog();
    return ExitStartRefused;
}

}  // namespace vz
