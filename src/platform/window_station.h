#pragma once

namespace vz {

// Whether the window station this process runs in has surfaces anybody can see. False on
// Windows for a task that runs whether the user is logged on or not, and for a service; true
// elsewhere, where the display platform decides (the caller asks it).
bool windowStationVisible();

}  // namespace vz
