/*
 * Checks the local time and its offset east of UTC, first from the system clock under chosen
 * zones, then from a fixed instant and offset. TZ is shared by the whole process, so each zoned
 * read puts it back before returning.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace tvra::platform {
namespace {

// Runs the real clock under a POSIX zone rule, then restores the zone.
LocalTime ReadInZone(const char* zone) {
    const char* previous = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string kept = previous != nullptr ? previous : "";
    setenv("TZ", zone, 1);
    tzset();
    const LocalTime now = ReadLocalTime();
    if (previous != nullptr) {
        setenv("TZ", kept.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    return now;
}

TEST(ClockTest, SystemClockGivesTheOffsetOfItsLocalTime) {
    // POSIX zone rules count west as positive, so -5:30 lies east: 5 * 3600 + 30 * 60 = 19800.
    EXPECT_EQ(ReadInZone("IST-5:30").offsetEastSeconds, 19800);
    EXPECT_EQ(ReadInZone("NST+3:30").offsetEastSeconds, -12600);
    EXPECT_EQ(ReadInZone("UTC0").offsetEastSeconds, 0);
    // The local time beside the offset is UTC moved by it.
    const std::time_t before = std::time(nullptr);
    LocalTime india = ReadInZone("IST-5:30");
    india.local.tm_isdst = 0;
    const std::time_t read = timegm(&india.local) - india.offsetEastSeconds;
    EXPECT_LE(before, read);
    EXPECT_LE(read, std::time(nullptr));
}

TEST(ClockTest, SetInstantAndOffsetUntilReset) {
    SetClockForTesting(1781518830, 7200);  // 2026-06-15 10:20:30 UTC
    const LocalTime set = ReadLocalTime();
    EXPECT_EQ(set.offsetEastSeconds, 7200);
    // tm_year counts from 1900 and tm_mon from 0; the 7200 seconds turn 10:20 into 12:20.
    EXPECT_EQ(set.local.tm_year, 126);
    EXPECT_EQ(set.local.tm_mon, 5);
    EXPECT_EQ(set.local.tm_mday, 15);
    EXPECT_EQ(set.local.tm_hour, 12);
    EXPECT_EQ(set.local.tm_min, 20);
    EXPECT_EQ(set.local.tm_sec, 30);
    ResetClock();
    EXPECT_EQ(ReadInZone("IST-5:30").offsetEastSeconds, 19800);
}

}  // namespace
}  // namespace tvra::platform
