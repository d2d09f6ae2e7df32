#include "run/selection.h"

namespace vz {

void Selection::setErrorMode(ErrorMode mode) {
    errorMode_ = mode;
    runPage_.showErrorMode(mode);
}

}  // namespace vz
