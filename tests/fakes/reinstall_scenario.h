#pragma once
#include "fakes/fake_server.h"

namespace vz::test {

// A small install catalogue and a customer database "FIRMA" at script versions 10 (before),
// 20 (after), 30 (end) and template version 2.
void scriptInstallAndCustomer(FakeServer& server);

// The configuration of an unattended reinstallation of "FIRMA" ("/AUTO").
inline constexpr char kUnattendedIni[] =
    "[SQL]\nSERVER=SRV\nRei_DATABAZE=FIRMA\nbackup=0\nBEZRESTORE=1\n"
    "[AUTOSTART]\nUSER=sa\nPASSWORD=Tajne-heslo1\n";

// A server that lists the install database and "FIRMA" as an application database, with the
// install database's files, this connection's session, the server's version and its computer
// (this one, the fake system's); FIRMA's
// version is that of the install catalogue, and the run lock is free.
void scriptListedServer(FakeServer& server);

// The server of an unattended reinstallation of "FIRMA": the catalogue and the customer
// database above on the listed server.
void scriptUnattendedRun(FakeServer& server);

}  // namespace vz::test
