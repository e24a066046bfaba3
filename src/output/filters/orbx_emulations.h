// The ORBX emulations: how each configures the filter (platform generation,
// line geometry, compression scheme, band record layout, coverage reports).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace tvra {

class FilterAbstract;

// How GetBandGeometry widens a line: 1 fixed widths by resolution, 2 the next
// multiple of 64 bits plus 64, 3 a multiple of 256 bits, 4 the next multiple
// of 512 bits above, any other 7 bits more.
using OrbxGeometryMode = int32_t;

// Band record layout: 0 plain, 1 one record per band with a segment per
// plane, 2 one record per plane (JBIG), 3 one record per byte component.
enum OrbxRecordMode : int32_t {
    kOrbxRecordPlain = 0,
    kOrbxRecordSegmented = 1,
    kOrbxRecordPerPlane = 2,
    kOrbxRecordMultiPart = 3,
};

struct OrbxConfig {
    int32_t generation;  // `PlatformGeneration`, 0 to 7
    OrbxGeometryMode geometryMode;
    int32_t scheme;      // `CompressionScheme` of the page's compressor
    OrbxRecordMode recordMode;
    bool coverageA;      // sample of the middle band, whole percent
    bool coverageB;      // the job's first page, hundredths
    bool coverageC;      // the page from its middle band down, hundredths
};

// The configuration an emulation gives the ORBX filter; empty for the
// emulations that have a printer language of their own.
std::optional<OrbxConfig> OrbxConfigFor(int32_t emulationId);

// The ORBX filter of an emulation; null when the emulation has a language of
// its own, when its configuration needs a scheme or record layout this build
// lacks, or when memory is exhausted.
std::unique_ptr<FilterAbstract> CreateOrbxFilter(int32_t emulationId);

}  // namespace tvra
