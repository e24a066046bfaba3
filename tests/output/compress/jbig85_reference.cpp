// libjbig's T.85 encoder, in a file of its own: its header and the T.82
// one declare the same names.
extern "C" {
#include <jbig85.h>
}

#include <vector>

#include "output/compress/jbig_judges.h"

namespace tvra::testing {
namespace {

// libjbig delivers the stream in pieces; `file` is the vector that was given to jbg85_enc_init,
// and each piece is appended to it.
void Collect(unsigned char* start, size_t length, void* file) {
    auto* out = static_cast<std::vector<uint8_t>*>(file);
    out->insert(out->end(), start, start + length);
}

}  // namespace

std::vector<uint8_t> EncodeWithJbig85(const std::vector<uint8_t>& plane, int32_t bytesPerLine,
                                      int32_t lines, uint32_t linesPerStripe, int options, int mx) {
    std::vector<uint8_t> out;
    // libjbig takes a 1 bit as black while these planes use 1 for white, so a complemented copy is
    // coded and the caller's plane stays as it is.
    std::vector<uint8_t> jbigSense = plane;
    for (auto& b : jbigSense) b = static_cast<uint8_t>(~b);
    jbg85_enc_state state;
    jbg85_enc_init(&state, static_cast<unsigned long>(bytesPerLine) * 8, static_cast<unsigned long>(lines),
                   Collect, &out);
    jbg85_enc_options(&state, options, linesPerStripe, mx);
    for (int32_t y = 0; y < lines; ++y) {
        unsigned char* line = jbigSense.data() + static_cast<size_t>(y) * bytesPerLine;
        unsigned char* previous = y >= 1 ? line - bytesPerLine : nullptr;
        unsigned char* beforePrevious = y >= 2 ? line - 2 * bytesPerLine : nullptr;
        jbg85_enc_lineout(&state, line, previous, beforePrevious);
    }
    return out;
}

}  // namespace tvra::testing
