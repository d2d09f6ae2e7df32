/*
 * Checks that splitCommandLine breaks a line into arguments by the Windows quoting rules, and that
 * what quoteArgument produces splits back into the very same list.
 */
#include <gtest/gtest.h>

#include "platform/command_line.h"

namespace vz {
namespace {

TEST(CommandLine, SplitsAsWindowsProgramsDo) {
    using Args = std::vector<std::string>;
    struct Case {
        std::string line;
        Args expected;
    };
    // Backslashes stay literal unless a quote follows them. Two backslashes before a closing quote
    // become one. An escaped quote inside quotes is a literal quote, a doubled quote inside quotes
    // gives one quote, and an empty pair of quotes is an empty argument.
    const Case cases[] = {
        {"", {}},
        {"  /q  /ACTION=Install ", {"/q", "/ACTION=Install"}},
        {"-c \"sleep 0.2; touch x\"", {"-c", "sleep 0.2; touch x"}},
        {"/INSTANCEDIR=\"C:\\Program Files\\SQL\" /x", {"/INSTANCEDIR=C:\\Program Files\\SQL", "/x"}},
        {"a\\\\b \"c\\\\\" d", {"a\\\\b", "c\\", "d"}},
        {"\"say \\\"hi\\\"\" \"\"", {"say \"hi\"", ""}},
        {"\"a \"\"quoted\"\" word\"", {"a \"quoted\" word"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.expected) << c.line;
}

TEST(CommandLine, QuotedArgumentsSplitBackUnchanged) {
    // Each entry needs quoting or escaping to survive the split: a space, quotes in non-ASCII
    // text, an empty string, a trailing backslash and a backslash before a quote.
    const std::vector<std::string> arguments{"send", "PC 01", "Ukončete \"ZEMO\" prosím", "", "C:\\dir\\", "a\\\"b"};
    std::string line;
    for (const auto& a : arguments) line += quoteArgument(a) + " ";
    EXPECT_EQ(splitCommandLine(line), arguments) << line;
}

}  // namespace
}  // namespace vz
