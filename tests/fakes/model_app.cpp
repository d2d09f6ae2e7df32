#include "fakes/model_app.h"

#include "support/file_utils.h"

namespace vz::test {

ModelApp::ModelApp(SqlModel& model, const std::string& installDatabase, const std::string& customerDatabase) {
    settings = readSettings(settingsFileBeside(dir / "vurazavur"));
    factory = model.factory();
    ui = std::make_unique<ScriptedUi>();
    program = std::make_unique<Installer>(dir / "vurazavur", settings, *ui, os, *factory);
    app = &InstallerAccess::parts(*program);
    ui->setQueue(&app->calls);
    auto& s = app->state;
    s.FTemp = utf8Of(dir.path());
    s.target.name = customerDatabase;
    s.FNAZEVINSTAL = installDatabase;
    s.ADC_master->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=SRV");
    s.ADC_INSTAL->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=" + installDatabase + ";Data Source=SRV");
    s.target.ADC_data->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=" + customerDatabase + ";Data Source=SRV");
    s.ADC_master->open();
    s.ADC_INSTAL->open();
    s.target.ADC_data->open();
}

ModelApp::~ModelApp() {
    app = nullptr;
    program.reset();
}

}  // namespace vz::test
