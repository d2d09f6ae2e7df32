#pragma once
#include <memory>

#include "platform/os.h"

namespace vz {

// The Os of the platform the program was built for (Windows, or the Linux stand-in).
std::unique_ptr<Os> createPlatformOs();

}  // namespace vz
