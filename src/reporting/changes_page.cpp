/*
 * Opens the changes page named by the ZMENYURL setting in the default browser. An empty address or
 * one that is not HTTP is refused with a message box, and only a valid address reaches
 * Os::openUrl.
 */
#include "reporting/changes_page.h"

#include "platform/os.h"
#include "reporting/http_download.h"
#include "support/log.h"
#include "support/settings.h"
#include "support/ui_port.h"

namespace vz {

void ChangesPage::openChangesPage() {
    Trace trace(log_, "TFrm_srvMain.cxButton4Click");
    const std::string address = settings_.zmenyUrl;
    if (address.empty()) {
        ui_.showMessage(kApplicationTitle,
                            "Adresa stránky se změnami není nastavena: vyplňte klíč ZMENYURL v sekci SQL souboru vurazavur.ini");
        return;
    }
    if (!isHttpAddress(address)) {
        ui_.showMessage(kApplicationTitle,
                        "Adresa stránky se změnami (klíč ZMENYURL) musí začínat http:// nebo https://");
        return;
    }
    // The result of openUrl is not checked; a failed open shows nothing.
    os_.openUrl(address);
}

}  // namespace vz
