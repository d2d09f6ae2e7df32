/*
 * Turns the facts Windows reports into one version code. The platform id chooses the 9x or NT
 * branch. From there the major and minor numbers pick the release. For 9x the service-pack letter
 * separates sub-releases; for NT the product type, the R2 metric and the native architecture do.
 */
#include "platform/windows_version_code.h"

namespace vz {
namespace {

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    // Only spaces and tabs are cut: " B\t" becomes "B".
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

int windowsVersionCodeOf(const WindowsVersionFacts& f) {
    const std::string sp = trimmed(f.servicePack);
    const bool workstation = f.productType == 1;
    if (f.platformId == 1) {
        // For example, minor 0 with service pack "C" gives 2, and with "A" gives 1.
        if (f.minor < 10) return sp == "B" || sp == "C" ? 2 : 1;
        if (f.minor < 90) return sp == "A" || sp == "B" ? 4 : 3;
        return f.minor == 90 ? 5 : 0;
    }
    if (f.platformId != 2) return 0;
    switch (f.major) {
    case 3:
        return f.minor == 1 ? 6 : f.minor == 5 ? 7 : f.minor == 51 ? 8 : 0;
    case 4:
        return 9;
    case 5:
        if (f.minor == 0) return 10;
        if (f.minor == 1) return 11;
        if (f.minor == 2) {
            if (f.serverR2) return 14;
            // Version 5.2 without R2 on a non-x86 workstation gives 13; x86 or a server gives 12.
            if (!f.nativeX86 && workstation) return 13;
            return 12;
        }
        return 0;
    case 6:
        // A product type of 0 (unreadable) counts as a server here.
        if (f.minor == 0) return workstation ? 15 : 16;
        if (f.minor == 1) return workstation ? 17 : 18;
        if (f.minor == 2) return workstation ? 19 : 20;
        return 0;
    default:
        return 0;
    }
}

}  // namespace vz
