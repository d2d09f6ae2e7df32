#pragma once
#include "db/connection.h"

namespace vz::db {

// A transaction on a connection for one scope: rolled back when the scope ends without a
// commit, whichever way it ends. The destructor never throws; a failed rollback there is left
// to the server, which rolls back when the connection closes.
class Transaction {
public:
    explicit Transaction(Connection& connection) : connection_(connection) {
        connection_.beginTransaction();
        open_ = true;
    }
    ~Transaction() {
        if (!open_) return;
        try {
            connection_.rollback();
        } catch (...) {
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        open_ = false;
        connection_.commit();
    }
    void rollback() {
        open_ = false;
        connection_.rollback();
    }
    // Commits when the work succeeded, rolls back otherwise.
    void finish(bool succeeded) { succeeded ? commit() : rollback(); }

private:
    Connection& connection_;
    bool open_ = false;
};

}  // namespace vz::db
