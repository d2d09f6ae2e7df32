#include "fakes/golden.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vz::test {

std::string golden(const std::string& name, const std::string& actual) {
    const std::string file = VZ_TEST_SOURCE_DIR "/golden/" + name;
    const char* update = std::getenv("VZ_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") std::ofstream(file, std::ios::binary) << actual;
    std::ifstream in(file, std::ios::binary);
    if (!in) return "<no golden file " + file + ">";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string batchesText(const std::vector<std::string>& batches) {
    std::string text;
    for (const auto& batch : batches) text += batch + "\nGO\n";
    return text;
}

}  // namespace vz::test
