#pragma once
#include <ctime>
#include <string>

namespace vz {

// A moment as ISO 8601 in local time with its offset from UTC, to the second:
// "2026-12-14T16:41:05+01:00". Readers in any time zone, and across a change of summer time,
// take it for the one moment it was.
std::string isoLocalTime(std::time_t moment);
std::string isoLocalTimeNow();

// The offset of local time from UTC at `moment`, in seconds (east positive).
long utcOffsetSeconds(std::time_t moment);

}  // namespace vz
