#include "platform/filler_bytes.h"

#include <atomic>
#include <ctime>

#include "platform/clock.h"

namespace tvra::platform {
namespace {

// Each thread draws from its own generator; a handle is used by one caller
// at a time.
thread_local uint64_t generatorState = 0;
std::atomic<int> counterStart{-1};

uint64_t CurrentUnixSeconds() {
    LocalTime now = ReadLocalTime();
    return static_cast<uint64_t>(static_cast<int64_t>(timegm(&now.local)) - now.offsetEastSeconds);
}

}  // namespace

void SeedFillerBytesFromClock() {
    const int start = counterStart.load();
    generatorState = start >= 0 ? static_cast<uint64_t>(start) : CurrentUnixSeconds();
}

uint8_t NextFillerByte() {
    if (counterStart.load() >= 0) return static_cast<uint8_t>(generatorState++);
    // A 64-bit linear congruential step; the high byte is the best mixed.
    generatorState = generatorState * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint8_t>(generatorState >> 56);
}

void UseCounterFillerBytesForTesting(uint8_t start) {
    counterStart.store(start);
    generatorState = start;
}

void ResetFillerBytes() { counterStart.store(-1); }

}  // namespace tvra::platform
