#include "support/unit_vars.h"

namespace vz {

std::string SouborIni;
std::atomic<bool> JenDoLogu{false};

}  // namespace vz
