/*
 * Checks windowsVersionCodeOf against a table that pairs reported version facts with the code
 * expected for them. Two lambdas build the facts: one for the NT platform (platformId 2, product
 * type 1 unless given) and one for the 9x platform (platformId 1, major 4, with a service-pack
 * text). NT 6.3, NT 10.0 and default-built facts all give 0.
 */
#include <gtest/gtest.h>

#include "platform/windows_version_code.h"

namespace vz {
namespace {

TEST(WindowsVersionCode, FromTheReportedFacts) {
    struct Case {
        WindowsVersionFacts facts;
        int code;
    };
    auto nt = [](int major, int minor, int productType = 1) {
        WindowsVersionFacts f;
        f.platformId = 2;
        f.major = major;
        f.minor = minor;
        f.productType = productType;
        return f;
    };
    auto w9x = [](int minor, std::string sp) {
        WindowsVersionFacts f;
        f.platformId = 1;
        f.major = 4;
        f.minor = minor;
        f.servicePack = std::move(sp);
        return f;
    };
    // The table expects that clearing nativeX86 on NT 5.2 of product type 1 gives 13.
    WindowsVersionFacts xp64 = nt(5, 2);
    xp64.nativeX86 = false;
    // The R2 metric wins even over the facts of XP x64.
    WindowsVersionFacts r2 = nt(5, 2, 1);
    r2.serverR2 = true;
    r2.nativeX86 = false;
    const Case cases[] = {
        {w9x(0, ""), 1},      {w9x(0, " B"), 2},     {w9x(10, ""), 3},     {w9x(10, " A "), 4},
        {w9x(90, ""), 5},     {nt(3, 1), 6},         {nt(3, 5), 7},        {nt(3, 51), 8},        {nt(4, 0), 9},        {nt(5, 0), 10},
        {nt(5, 1), 11},       {nt(5, 2, 3), 12},     {xp64, 13},           {r2, 14},
        {nt(6, 0), 15},       {nt(6, 0, 0), 16},     {nt(6, 1), 17},       {nt(6, 1, 3), 18},
        {nt(6, 2), 19},       {nt(6, 2, 2), 20},     {nt(6, 3), 0},        {nt(10, 0), 0},
        {WindowsVersionFacts{}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowsVersionCodeOf(c.facts), c.code)
            << c.facts.platformId << " " << c.facts.major << "." << c.facts.minor << " " << c.facts.productType;
}

}  // namespace
}  // namespace vz
