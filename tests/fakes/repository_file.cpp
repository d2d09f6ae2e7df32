#include "fakes/repository_file.h"

#include <fstream>
#include <sstream>

namespace vz::test {

std::string repositoryFile(const std::string& relativePath) {
    std::ifstream in(VZ_TEST_SOURCE_DIR "/../" + relativePath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace vz::test
