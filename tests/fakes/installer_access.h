#pragma once
#include "app/installer.h"

namespace vz::test {

// The tests reach the parts that `Installer` keeps to itself.
struct InstallerAccess {
    static InstallerParts& parts(Installer& installer) { return installer.parts_; }
};

}  // namespace vz::test
