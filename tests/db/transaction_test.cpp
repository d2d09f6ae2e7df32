#include <gtest/gtest.h>

#include <stdexcept>

#include "db/transaction.h"
#include "fakes/fake_server.h"

namespace vz::db {
namespace {

// Only the transaction events of the one connection of each case.
std::vector<std::string> events(const test::FakeServer& server) {
    std::vector<std::string> out;
    for (const auto& e : server.transactionEvents()) out.push_back(e.substr(e.find(':') + 1));
    return out;
}

TEST(Transaction, EndsWithExactlyOneCommitOrRollback) {
    struct Case {
        const char* name;
        void (*body)(Transaction&);
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"committed", [](Transaction& t) { t.commit(); }, {"begin", "commit"}},
        {"rolled back", [](Transaction& t) { t.rollback(); }, {"begin", "rollback"}},
        {"scope left", [](Transaction&) {}, {"begin", "rollback"}},
        {"finished well", [](Transaction& t) { t.finish(true); }, {"begin", "commit"}},
        {"finished badly", [](Transaction& t) { t.finish(false); }, {"begin", "rollback"}},
    };
    for (const Case& c : cases) {
        test::FakeServer server;
        auto connection = server.connect();
        connection->open();
        {
            Transaction transaction(*connection);
            c.body(transaction);
        }
        EXPECT_EQ(events(server), c.expected) << c.name;
        EXPECT_FALSE(connection->inTransaction()) << c.name;
    }
}

TEST(Transaction, AnExceptionInTheScopeRollsBack) {
    test::FakeServer server;
    auto connection = server.connect();
    connection->open();
    try {
        Transaction transaction(*connection);
        throw std::runtime_error("copy failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(events(server), (std::vector<std::string>{"begin", "rollback"}));
}

}  // namespace
}  // namespace vz::db
