#pragma once
#include "db/connection.h"

namespace vz {

// Gives one command a time-out of its own on a shared connection and restores the
// connection's time-out afterwards, also when the command fails.
class CommandTimeout {
public:
    CommandTimeout(db::Connection& connection, int seconds)
        : connection_(connection), before_(connection.commandTimeout()) {
        connection_.setCommandTimeout(seconds);
    }
    ~CommandTimeout() { connection_.setCommandTimeout(before_); }
    CommandTimeout(const CommandTimeout&) = delete;
    CommandTimeout& operator=(const CommandTimeout&) = delete;

private:
    db::Connection& connection_;
    int before_;
};

}  // namespace vz
