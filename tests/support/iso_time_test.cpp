#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ctime>

#include "fakes/test_platform.h"
#include "support/iso_time.h"

namespace vz {
namespace {

// Days since 1970-01-01 of a civil date, counted plainly, year by year and month by month.
long long plainDaysSinceEpoch(int year, int month, int day) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    long long days = 0;
    for (int y = 1970; y < year; ++y) days += leap(y) ? 366 : 365;
    for (int m = 1; m < month; ++m) days += lengths[m - 1] + (m == 2 && leap(year) ? 1 : 0);
    return days + day - 1;
}

// The text names the one moment it was made from: its local fields less its offset give that
// moment back, in winter and in summer alike.
TEST(IsoTime, TheLocalTimeLessItsOffsetIsTheMoment) {
    for (const std::time_t moment : {std::time_t{1765727465} /* December 2025 */, std::time_t{1751362200} /* July */,
                                     std::time_t{951782400} /* 29 February 2000 */}) {
        const std::string text = isoLocalTime(moment);
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offsetHours = 0, offsetMinutes = 0;
        char sign = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &year, &month, &day, &hour, &minute,
                              &second, &sign, &offsetHours, &offsetMinutes),
                  9)
            << text;
        ASSERT_EQ(text.size(), 25u) << text;
        const long long offset = (sign == '-' ? -1 : 1) * (offsetHours * 3600LL + offsetMinutes * 60LL);
        const long long local = plainDaysSinceEpoch(year, month, day) * 86400 + hour * 3600LL + minute * 60LL + second;
        EXPECT_EQ(local - offset, static_cast<long long>(moment)) << text;
        EXPECT_EQ(offset, utcOffsetSeconds(moment));
    }
}

#ifndef _WIN32
// Central European time: +01:00 in winter, +02:00 in summer.
TEST(IsoTime, TheOffsetFollowsSummerTime) {
    const auto zoneBefore = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
    test::setEnvironment("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    const std::string winter = isoLocalTime(1765727465);
    const std::string summer = isoLocalTime(1751362200);
    test::setEnvironment("TZ", zoneBefore);
    tzset();
    EXPECT_EQ(winter, "2025-12-14T16:51:05+01:00");
    EXPECT_EQ(summer, "2025-07-01T11:30:00+02:00");
}
#endif

}  // namespace
}  // namespace vz
