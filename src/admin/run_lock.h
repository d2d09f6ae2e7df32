#pragma once
#include <string>

#include "db/value.h"

namespace vz {

struct Context;

// The run lock: a global temporary table `##ZEMOREINSTALACE` created through `ADC_master`, so
// that two installers never upgrade databases of one server at the same time. It lives as long
// as that connection, or until the start page is entered again.
class RunLock {
public:
    explicit RunLock(Context& ctx) : ctx_(ctx) {}
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Checks the server version and takes the lock; true when the run must NOT go on (the
    // operator has been told why). A lock this connection already holds lets the run on.
    bool KontrolaInstalace();
    // Releases the lock when this connection holds it.
    void ZruseniMrize();

private:
    Context& ctx_;
};

// A date and time as the holder's message shows it: "d.m.y h:m:s", two-digit year, no
// leading zeros elsewhere.
std::string lockStartText(db::DateTime when);

}  // namespace vz
