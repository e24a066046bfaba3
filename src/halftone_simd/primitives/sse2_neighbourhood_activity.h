// The contrast of 16 pixels' 3 x 3 neighbourhoods that the edge steps test:
// the smaller of the diagonal spread (each point of the X against the
// average of the other four) and the direct spread (each of the four direct
// neighbours against their average), each sum saturated at 255. Averages
// round halves up.
#pragma once

#include <emmintrin.h>

namespace tvra {

inline __m128i SSE2AbsDiffU8(__m128i a, __m128i b) { return _mm_sub_epi8(_mm_max_epu8(a, b), _mm_min_epu8(a, b)); }

// Rows above (ul, u, ur), of (l, c, r) and below (dl, d, dr) the pixels.
inline __m128i SSE2NeighbourhoodActivity(__m128i ul, __m128i u, __m128i ur, __m128i l, __m128i c, __m128i r,
                                         __m128i dl, __m128i d, __m128i dr) {
    const __m128i upper = _mm_avg_epu8(ul, ur);
    const __m128i lower = _mm_avg_epu8(dl, dr);
    __m128i diagonal = SSE2AbsDiffU8(_mm_avg_epu8(_mm_avg_epu8(ur, c), lower), ul);
    diagonal = _mm_adds_epu8(diagonal, SSE2AbsDiffU8(_mm_avg_epu8(_mm_avg_epu8(ul, c), lower), ur));
    diagonal = _mm_adds_epu8(diagonal, SSE2AbsDiffU8(_mm_avg_epu8(upper, lower), c));
    diagonal = _mm_adds_epu8(diagonal, SSE2AbsDiffU8(_mm_avg_epu8(upper, _mm_avg_epu8(c, dr)), dl));
    diagonal = _mm_adds_epu8(diagonal, SSE2AbsDiffU8(_mm_avg_epu8(upper, _mm_avg_epu8(c, dl)), dr));
    const __m128i v = _mm_avg_epu8(_mm_avg_epu8(u, d), _mm_avg_epu8(l, r));
    __m128i cross = SSE2AbsDiffU8(u, v);
    cross = _mm_adds_epu8(cross, SSE2AbsDiffU8(d, v));
    cross = _mm_adds_epu8(cross, SSE2AbsDiffU8(l, v));
    cross = _mm_adds_epu8(cross, SSE2AbsDiffU8(r, v));
    return _mm_min_epu8(diagonal, cross);
}

}  // namespace tvra
