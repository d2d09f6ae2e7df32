#pragma once
#include <string>

namespace vz {

// What Windows reports about itself, as far as the version code needs it.
struct WindowsVersionFacts {
    int platformId = 0;            // 1: Windows 9x, 2: NT
    int major = 0;
    int minor = 0;
    std::string servicePack;       // the service-pack text as reported (trimmed here)
    int productType = 0;           // 1: workstation; 0 when it cannot be read
    bool nativeX86 = true;         // native processor architecture is x86
    bool serverR2 = false;         // the system metric of Server 2003 R2 is non-zero
};

// The Windows version code: 1 (95) ... 19 (8), 20 (Server 2012); 0 for anything not known,
// among them every Windows from 8.1 on.
int windowsVersionCodeOf(const WindowsVersionFacts& facts);

}  // namespace vz
