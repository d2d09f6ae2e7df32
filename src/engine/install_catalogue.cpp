#include "engine/install_catalogue.h"

#include <cctype>
#include <cstring>

namespace vz::catalogue {

bool hasInstallPrefix(const std::string& databaseName) {
    const std::size_t length = std::strlen(kInstallDatabase);
    if (databaseName.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::toupper(static_cast<unsigned char>(databaseName[i])) != kInstallDatabase[i]) return false;
    return true;
}

}  // namespace vz::catalogue
