#include "platform/window_station.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vz {

bool windowStationVisible() {
#ifdef _WIN32
    // GetUserObjectInformationW with UOI_FLAGS fills USEROBJECTFLAGS; for a window station its
    // dwFlags hold WSF_VISIBLE when it "has visible display surfaces" (learn.microsoft.com,
    // USEROBJECTFLAGS structure (winuser.h)).
    HWINSTA station = GetProcessWindowStation();
    if (station == nullptr) return false;
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    if (!GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) return false;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
#else
    return true;
#endif
}

}  // namespace vz
