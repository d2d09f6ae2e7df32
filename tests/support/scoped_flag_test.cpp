/*
 * Checks that ScopedFlag gives the flag back its earlier value when the scope ends normally, when
 * an exception leaves it, and when a nested guard sets the same value, for both bool and
 * std::atomic<bool>.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "support/scoped_flag.h"

namespace vz {
namespace {

template <class Flag>
void expectResetOnEveryWayOut() {
    // Converting to bool lets one reader serve both types; std::atomic<bool> is read through its
    // conversion operator.
    const auto value = [](const Flag& flag) -> bool { return flag; };
    // Starting from each value shows the guard restores the earlier value rather than always
    // clearing it.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before);
        Flag flag{before};
        {
            ScopedFlag scoped(flag, !before);
            EXPECT_EQ(value(flag), !before);
        }
        EXPECT_EQ(value(flag), before);
        try {
            ScopedFlag scoped(flag, !before);
            throw std::runtime_error("stopped");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(value(flag), before);
        {
            // A scope inside a scope of the same value gives back that value, not the opposite.
            ScopedFlag outer(flag, !before);
            { ScopedFlag inner(flag, !before); }
            EXPECT_EQ(value(flag), !before);
        }
        EXPECT_EQ(value(flag), before);
    }
}

TEST(ScopedFlag, GivesBackTheValueBeforeOnEveryWayOut) {
    expectResetOnEveryWayOut<bool>();
    expectResetOnEveryWayOut<std::atomic<bool>>();
}

}  // namespace
}  // namespace vz
