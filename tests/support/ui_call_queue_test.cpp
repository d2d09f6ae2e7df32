/*
 * Tests UiCallQueue between a worker thread and the thread serving it. Posted and invoked calls
 * from a worker run in the order they were made, and a call that throws is dropped. A posted call
 * does not cut waitForWork short, drain runs what is pending and answers how many, and post on the
 * serving thread runs the call at once.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/ui_call_queue.h"

namespace vz {
namespace {

using namespace std::chrono_literals;

TEST(UiCallQueue, QueuedAndWaitedCallsOfAWorkerRunInItsOrder) {
    UiCallQueue calls;
    std::vector<std::string> ran;
    std::thread worker([&] {
        calls.post([&] { ran.push_back("a"); });
        calls.invoke([&] { ran.push_back("b"); });   // waits: everything queued before runs first
        calls.post([&] { ran.push_back("c"); });
        calls.post([] { throw 1; });                  // dropped, the queue goes on
        calls.post([&] { ran.push_back("d"); });
    });
    // invoke holds the worker until "b" has run, so the queue must be served here until "a" and
    // "b" are in. The calls posted after that are drained once the worker has joined.
    while (ran.size() < 2) {
        calls.waitForWork(10ms);
        calls.drain();
    }
    worker.join();
    calls.drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(UiCallQueue, AQueuedCallDoesNotEndTheServingThreadsWait) {
    UiCallQueue calls;
    bool ran = false;
    std::thread([&] { calls.post([&] { ran = true; }); }).join();
    const auto start = std::chrono::steady_clock::now();
    calls.waitForWork(40ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 35ms);
    EXPECT_FALSE(ran);
    EXPECT_EQ(calls.drain(), 1);
    EXPECT_TRUE(ran);
}

TEST(UiCallQueue, AQueuedCallOnTheServingThreadRunsAtOnce) {
    UiCallQueue calls;
    bool ran = false;
    calls.post([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(calls.drain(), 0);
}

}  // namespace
}  // namespace vz
