#include "support/unit_vars.h"

namespace vz {

std::string SouborIni;
bool JenDoLogu = false;

}  // namespace vz
