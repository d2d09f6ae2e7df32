#pragma once
#include <string>
#include <vector>

namespace vz {

// Splits a command line into arguments the way Windows programs read theirs: blanks separate,
// double quotes group (a doubled quote inside quotes is one quote), backslashes are literal
// except before a quote, where each pair gives one backslash and an odd one escapes the quote.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// The opposite: one argument quoted so that splitCommandLine (and Windows) gives it back.
std::string quoteArgument(const std::string& argument);

}  // namespace vz
