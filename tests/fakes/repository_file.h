#pragma once
#include <string>

namespace vz::test {

// The text of a file of the checkout the tests were built from (its path relative to the top,
// e.g. "README.md"); empty when it cannot be read.
std::string repositoryFile(const std::string& relativePath);

}  // namespace vz::test
