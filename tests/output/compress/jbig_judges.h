// The outside judges of the JBIG streams: libjbig's T.82 decoder, the
// jbgtopbm command and libjbig's T.85 encoder as the reference for bytes.
// Planes are in the library's sense (1 = no colorant); the decoders hand
// back the complement of what JBIG decodes, so a stream that round-trips
// returns the plane that was coded.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tvra::testing {

struct JbigPlane {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bytes;  // (width + 7) / 8 bytes per line
};

std::optional<JbigPlane> DecodeJbigWithLibjbig(const std::vector<uint8_t>& stream);
std::optional<JbigPlane> DecodeJbigWithJbgtopbm(const std::vector<uint8_t>& stream);

// libjbig's T.85 encoder over the plane with the given options (the BIH
// options byte), stripe length and AT offset.
std::vector<uint8_t> EncodeWithJbig85(const std::vector<uint8_t>& plane, int32_t bytesPerLine,
                                      int32_t lines, uint32_t linesPerStripe, int options, int mx);

}  // namespace tvra::testing
