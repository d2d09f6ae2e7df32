#include <gtest/gtest.h>

#include "fakes/test_app.h"

namespace vz {
namespace {

TEST(DatabaseList, LookupsAreExactAndWriteBackReplacesOnlyThatRecord) {
    test::TestApp t;
    RunState& s = t.app->state;
    DatabaseList& databases = t.app->databases;
    t.writeIni("[DEBUG]\nPriorita=9\n");
    s.FSeznamDBZemo = {DBZemo{"Firma", true}, DBZemo{"Druha", false}};
    EXPECT_EQ(databases.NajdiDB("FIRMA"), DBZemo{});
    EXPECT_EQ(databases.NajdiDBIndex("FIRMA"), -1);
    EXPECT_EQ(databases.NajdiDBIndex("Druha"), 1);
    EXPECT_TRUE(databases.NajdiDB("Firma").Archivace);
    EXPECT_TRUE(t.logHas("Z TFrm_srvMain.NajdiDB Nazev: FIRMA"));
    EXPECT_TRUE(t.logHas("Z TFrm_srvMain.NajdiDBIndex Nazev: Druha"));

    databases.ZapisDBAkt(DBZemo{"FIRMA", false, true});
    EXPECT_TRUE(s.FSeznamDBZemo[0].Archivace);
    databases.ZapisDBAkt(DBZemo{"Druha", true, true});
    EXPECT_EQ(s.FSeznamDBZemo[1], (DBZemo{"Druha", true, true}));

    t.app->selection.listDatabases({"Firma", "Druha"});
    t.chooseCurrentDatabase(1);
    EXPECT_EQ(databases.AktualniDB().Nazev, "Druha");
}

}  // namespace
}  // namespace vz
