#include "run/progress.h"

#include "run/run_state.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/statement_runner.h"
#include "support/ui_port.h"
#include "support/unit_vars.h"

namespace vz {

void Progress::pozice(int position) {
    Trace trace(log_, "TFrm_srvMain.pozice");
    ui_.setValue("Prg", position);
    if (!state_.FNazevDatabaze.empty() && position != state_.FPozice && state_.ADC_master) {
        const std::string q = quoteLiteral(state_.FNazevDatabaze);
        exec_._updateSqlWorkI(*state_.ADC_master,
                              "UPDATE ##ZEMOREINSTALACE SET PROCENTO = " + std::to_string(position) + "," +
                                  "                             Reinstalace_DB = " + q + "," +
                                  "                             DBID =DB_ID(" + q + ") where SPID = @@SPID");
    }
    state_.FPozice = position;
    ui_.processEvents();
}

void Progress::_error(const std::string& Nadpis, const std::string& Hlaseni, bool log) {
    if (!state_.FHlasitChyby) return;
    if (log) log_._log(Nadpis + " " + Hlaseni, "0");
    state_.FBylaChyba = true;
    if (state_.FBylaChybaText.empty()) state_.FBylaChybaText = Nadpis + " " + Hlaseni;
    if (!JenDoLogu) ui_.showMessage(log_.masked(Nadpis), log_.masked(Hlaseni));
}

void Progress::RG_HlaseniClick() {
    Trace trace(log_, "TFrm_srvMain.RG_HlaseniClick");
    JenDoLogu = ui_.value("RG_Hlaseni") == 1;
}

void Progress::status(const std::string& text) { ui_.setText("L_Hlaseni", text); }

}  // namespace vz
