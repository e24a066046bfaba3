// The wall clock: the current local time and its offset from UTC. The
// library reads the system clock; tests set an instant and an offset.
#pragma once

#include <cstdint>
#include <ctime>

namespace tvra::platform {

struct LocalTime {
    std::tm local{};                // broken-down local time
    int64_t offsetEastSeconds = 0;  // the offset in force at that instant
};

// Now, in local time, with the offset (summer time included) that gives it.
LocalTime ReadLocalTime();

// Test seam: from now on the clock reads `unixSeconds` in a zone
// `offsetEastSeconds` east of UTC, until ResetClock is called.
void SetClockForTesting(int64_t unixSeconds, int64_t offsetEastSeconds);
void ResetClock();

}  // namespace tvra::platform
