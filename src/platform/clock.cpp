/*
 * Reads the system clock unless an instant has been set, which then replaces both time and zone
 * for the whole process until it is reset.
 */
#include "platform/clock.h"

#include <mutex>
#include <optional>

namespace tvra::platform {
namespace {

struct SetInstant {
    int64_t unixSeconds = 0;
    int64_t offsetEastSeconds = 0;
};

std::mutex clockMutex;
std::optional<SetInstant> setInstant;

}  // namespace

LocalTime ReadLocalTime() {
    std::optional<SetInstant> instant;
    {
        // Time and offset are copied together under the lock, so a concurrent set cannot mix two
        // settings.
        std::lock_guard lock(clockMutex);
        instant = setInstant;
    }
    LocalTime result;
    if (instant) {
        // The local time of a fixed zone is UTC moved by its offset.
        const std::time_t shifted =
            static_cast<std::time_t>(instant->unixSeconds + instant->offsetEastSeconds);
        // UTC conversion keeps the system's zone out: second 0 with offset 3600 gives 01:00 on 1
        // January 1970.
        gmtime_r(&shifted, &result.local);
        result.offsetEastSeconds = instant->offsetEastSeconds;
        return result;
    }
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &result.local);
    result.offsetEastSeconds = result.local.tm_gmtoff;
    return result;
}

void SetClockForTesting(int64_t unixSeconds, int64_t offsetEastSeconds) {
    std::lock_guard lock(clockMutex);
    setInstant = SetInstant{unixSeconds, offsetEastSeconds};
}

void ResetClock() {
    std::lock_guard lock(clockMutex);
    setInstant.reset();
}

}  // namespace tvra::platform
