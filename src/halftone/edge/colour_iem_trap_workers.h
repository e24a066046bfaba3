// The trapping workers of the scalar colour edge enhancement: per edge pixel
// they correct, blend or trap each colorant by the pixel's plane combination,
// and inside colour areas they trap towards edges two (or three) pixels away.
#pragma once

#include <cstdint>

#include "halftone/edge/colour_iem_records.h"

namespace tvra {

enum class IemTrapWorker {
    kTrap,    // methods 1 and 2: distance-1 edges and distance-2 traps
    kMax,     // method 2 at the maximum level: wide gaps, distance 2 and 3
    kDouble,  // method 3: the edge path only
};

// The caller has set centre, out (= centre), codes and flags (pattern codes)
// and cleared the rest of the state. trapping: 1 to 3; e: edge level.
template <bool kObject, IemTrapWorker kWorker>
int ColorIemTrapPixel(const IemNeighbourhood& n, const ColourIemTables& tables, int trapping, int e,
                      IemPixelState& state);

// The pattern code of colorant p from its neighbours at distance 2 or 3.
uint8_t IemDistanceCode(const IemNeighbourhood& n, const ColourIemTables& tables,
                        const IemPixelState& state, int p, int distance);

inline constexpr auto ColorIemTrapPixelEx = &ColorIemTrapPixel<true, IemTrapWorker::kTrap>;
inline constexpr auto ColorIemTrapPixelNo = &ColorIemTrapPixel<false, IemTrapWorker::kTrap>;
inline constexpr auto ColorIemTrapPixelMaxEx = &ColorIemTrapPixel<true, IemTrapWorker::kMax>;
inline constexpr auto ColorIemTrapPixelMaxNo = &ColorIemTrapPixel<false, IemTrapWorker::kMax>;
inline constexpr auto ColorIemTrapPixelDoubleEx = &ColorIemTrapPixel<true, IemTrapWorker::kDouble>;
inline constexpr auto ColorIemTrapPixelDoubleNo = &ColorIemTrapPixel<false, IemTrapWorker::kDouble>;

}  // namespace tvra
