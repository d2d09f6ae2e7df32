#pragma once
#include <chrono>
#include <ctime>
#include <functional>

namespace vz {

// Source of "now" for measured durations; tests replace it to show the 30-second mark.
using Clock = std::function<std::chrono::steady_clock::time_point()>;

inline Clock systemClock() {
    return [] { return std::chrono::steady_clock::now(); };
}

// Whole seconds between two points in time.
inline long long wholeSeconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}

// The local calendar time of a moment.
inline std::tm localTime(std::time_t moment) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &moment);
#else
    localtime_r(&moment, &local);
#endif
    return local;
}

inline std::tm localTimeNow() { return localTime(std::time(nullptr)); }

// The calendar time of a moment in UTC.
inline std::tm utcTime(std::time_t moment) {
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &moment);
#else
    gmtime_r(&moment, &utc);
#endif
    return utc;
}

}  // namespace vz
