/*
 * Table-driven tests for the text helpers: _ReplaceText with its option letters, _NthPos, the
 * conversion of a day count into a SQL cast expression, and VersionString splitting two 32-bit
 * words into four 16-bit numbers.
 */
#include <gtest/gtest.h>

#include "support/text_utils.h"

namespace vz {
namespace {

TEST(ReplaceText, ReplacesFromTheLeftWithOrWithoutCase) {
    struct Case {
        std::string text, pattern, replacement, options, expected;
    };
    // With no options only the first exact-case "x" is replaced. With "U" or "iu" the capital X is
    // replaced too, but Č still does not match č. An empty pattern leaves the text unchanged.
    const Case cases[] = {
        {"aXbxc", "x", "--", "", "aXb--c"},
        {"aXbxc", "x", "--", "U", "a--b--c"},
        {"aXbxc", "x", "--", "iu", "a--b--c"},
        {"aXbxc", "", "--", "U", "aXbxc"},
        {"aaaa", "aa", "a", "", "aa"},                  // no overlaps, replacement not searched again
        {"xx", "x", "xx", "U", "xxxx"},
        {"Čas čas", "čas", "t", "U", "Čas t"},           // letters with diacritics match exactly
        {"SELECT /*%R_%*/T", "/*%r_%*/", "R_", "U", "SELECT R_T"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_ReplaceText(c.text, c.pattern, c.replacement, c.options), c.expected)
            << c.text << " / " << c.pattern << " / " << c.options;
}

TEST(NthPos, CountsNonOverlappingOccurrencesFromTheLeft) {
    struct Case {
        std::string substring, text;
        int n, expected;
    };
    // The result is the 1-based position of the n-th occurrence, or 0 when there is none, when n
    // is 0 or when the substring is empty. A match's characters are not reused, so the second "00"
    // in "0000" starts at 3, and "aa" occurs only once in "aaa".
    const Case cases[] = {
        {".", "10.00.4000", 1, 3}, {".", "10.00.4000", 2, 6}, {".", "10.00.4000", 3, 0},
        {"00", "0000", 1, 1},      {"00", "0000", 2, 3},      {"00", "0000", 3, 0},
        {".", "10.00", 0, 0},      {"", "10.00", 1, 0},       {"aa", "aaa", 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_NthPos(c.substring, c.text, c.n), c.expected) << c.substring << " in " << c.text << " n=" << c.n;
}

TEST(PrevodDatumuSQL, CastOfTheDayClampedToTheYear3000) {
    const double march15th2024 = 45366;  // days since 30 December 1899
    struct Case {
        double date;
        std::string expected;
    };
    // A date of 0 or below gives "-2 ". Otherwise the fraction of the day is dropped and day 0 is
    // 30 December 1899. Day 60 is 28 February 1900 and day 61 is 1 March 1900, so no 29 February
    // 1900 exists. Every day from 401769 on gives 30000101.
    const Case cases[] = {
        {0, "-2 "},
        {-700.25, "-2 "},
        {march15th2024 + (14.5 / 24), "cast('20240315' as Datetime) "},
        {45421, "cast('20240509' as Datetime) "},
        {0.75, "cast('18991230' as Datetime) "},
        {60, "cast('19000228' as Datetime) "},
        {61, "cast('19000301' as Datetime) "},
        {401768.9, "cast('29991231' as Datetime) "},
        {401769, "cast('30000101' as Datetime) "},
        {584389.5, "cast('30000101' as Datetime) "},  // a day in the year 3500
    };
    for (const auto& c : cases) EXPECT_EQ(_PrevodDatumuSQL(c.date), c.expected) << c.date;
}

TEST(VersionStringText, HalvesOfBothWords) {
    // Each word is printed as its high half and then its low half, so 0xFFFFFFFF gives 65535.65535
    // and a zero word gives 0.0.
    EXPECT_EQ(VersionString((5u << 16) | 0u, (19041u << 16) | 1u), "5.0.19041.1");
    EXPECT_EQ(VersionString(0xFFFFFFFFu, 0), "65535.65535.0.0");
}

}  // namespace
}  // namespace vz
