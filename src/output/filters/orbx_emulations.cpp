/*
 * Chooses the filter configuration for an emulation id and builds the filter from it.
 * CreateOrbxFilter looks the id up with OrbxConfigFor, asks IsSupported whether the compressor
 * offers the scheme, and constructs the filter last, so an unusable configuration costs no
 * allocation. A null result covers all three failures alike, and the caller must test for it.
 */
#include "output/filters/orbx_emulations.h"

#include <new>

#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"
#include "output/filters/filter_orbx.h"

namespace tvra {

// Each row gives generation, geometry mode, scheme, record mode and the coverage reports A, B and
// C, in the field order of OrbxConfig; reordering those fields would silently change the rows.
// Rows 164 and 165 are row 160 with report B or C added, and 204 is 202 with report A.
std::optional<OrbxConfig> OrbxConfigFor(int32_t emulationId) {
    switch (emulationId) {
        case 130: return OrbxConfig{0, 1, kSchemeAutoExtOrInvRun, kOrbxRecordPlain, false, false, false};
        case 140: return OrbxConfig{1, 1, kSchemeAutoLZ, kOrbxRecordPlain, false, false, false};
        case 141: return OrbxConfig{1, 1, kSchemeAutoExtOrInvRun, kOrbxRecordPlain, false, false, false};
        case 150: return OrbxConfig{2, 1, kSchemeAutoLZ, kOrbxRecordPlain, false, false, false};
        case 151: return OrbxConfig{2, 2, kSchemeAutoLZ, kOrbxRecordPlain, false, false, false};
        case 160: return OrbxConfig{3, 3, kSchemeAutoLZ, kOrbxRecordPlain, false, false, false};
        case 161: return OrbxConfig{3, 3, kSchemeAutoExtOrInvRun, kOrbxRecordPlain, false, false, false};
        case 162: return OrbxConfig{3, 3, kSchemeJBIG, kOrbxRecordPlain, false, false, false};
        case 163: return OrbxConfig{3, 3, kSchemeUncompressed, kOrbxRecordPlain, false, false, false};
        case 164: return OrbxConfig{3, 3, kSchemeAutoLZ, kOrbxRecordPlain, false, true, false};
        case 165: return OrbxConfig{3, 3, kSchemeAutoLZ, kOrbxRecordPlain, false, false, true};
        case 166: return OrbxConfig{3, 3, kSchemeLZOffsets, kOrbxRecordPlain, false, true, false};
        case 200: return OrbxConfig{1, 1, kSchemeAutoLZ, kOrbxRecordSegmented, false, false, false};
        case 202:
        case 203: return OrbxConfig{5, 3, kSchemeJBIG, kOrbxRecordPerPlane, false, false, false};
        case 204: return OrbxConfig{5, 3, kSchemeJBIG, kOrbxRecordPerPlane, true, false, false};
        case 205: return OrbxConfig{5, 3, kSchemeUncompressed, kOrbxRecordPerPlane, false, false, false};
        case 206: return OrbxConfig{5, 3, kSchemeJBIGAT, kOrbxRecordPerPlane, false, false, false};
        case 300: return OrbxConfig{7, 3, kSchemeEncCore, kOrbxRecordMultiPart, false, false, false};
        case 904: return OrbxConfig{4, 3, kSchemeUncompressed, kOrbxRecordSegmented, false, false, false};
        // The emulations with a printer language of their own.
        case 2: case 6: case 7: case 10: case 20: case 30: case 40: case 41: case 42: case 43:
        case 100: case 105: case 110: case 201: case 1000: case 1001: case 1002:
            // An empty result makes CreateOrbxFilter return null, so these ids must stay listed:
            // the default below would give them an ORBX filter.
            return std::nullopt;
        // Unknown ids get the same configuration as 140 and are not an error.
        default: return OrbxConfig{1, 1, kSchemeAutoLZ, kOrbxRecordPlain, false, false, false};
    }
}

bool FilterORBX::IsSupported(const OrbxConfig& config) {
    return BufferedCompressor::IsSchemeAvailable(config.scheme);
}

std::unique_ptr<FilterAbstract> CreateOrbxFilter(int32_t emulationId) {
    const std::optional<OrbxConfig> config = OrbxConfigFor(emulationId);
    if (!config || !FilterORBX::IsSupported(*config)) {
        return nullptr;
    }
    // The nothrow form yields null when memory runs out, and the returned pointer is then empty.
    return std::unique_ptr<FilterAbstract>(new (std::nothrow) FilterORBX(*config));
}

}  // namespace tvra
