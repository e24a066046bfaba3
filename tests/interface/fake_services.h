// Stand-in services for the engine tests, installed through the service
// manager's seam. Each slot's fake answers the commands as its settings say
// and records what it was handed, so that a test can see what the engine did.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "interface/interface_manager.h"
#include "interface/interface_manager_test_peer.h"
#include "interface/pipeline_types.h"
#include "tvra.h"

namespace tvra::test {

// One ProcessBand (or WriteBand) call as the fake saw it.
struct BandCall {
    BandDescriptor input{};
    BandDescriptor output{};
    int32_t pageLine = 0;
    std::vector<uint8_t> inputBytes;  // the whole input band
    std::vector<uint8_t> inputTags;   // one per input line
    std::vector<uint8_t> outputTags;  // one per output line
    BandSideRecord side{};
};

struct FakeStage {
    // Settings.
    bool creates = true;       // answers Create with 1
    bool enables = false;      // takes part at InitializeConversion
    int32_t inputFormat = -1;  // -1: the requested format
    int32_t outputFormat = -1; // -1: the requested format
    int32_t extraLines = 0;
    int32_t stageParam = 0;
    int32_t result = 1;        // of ProcessBand
    bool serves = true;        // answer to kCommandServesBand
    bool copies = true;        // ProcessBand copies its input's own lines
    int32_t addToBytes = 0;    // ... plus this
    // Print format only: what start page reports.
    int32_t pageWidth = 0;
    int32_t pageLines = 0;
    int32_t runAlways = 0;
    int32_t recordTagCount = 0;  // tags kept of each written band

    // Records.
    std::array<int, 11> commands{};
    std::vector<BandCall> calls;
    std::vector<OutputBandRecord> records;         // WriteBand
    std::vector<std::vector<uint8_t>> recordBytes; // bytes of each written band
    std::vector<std::vector<uint8_t>> recordTags;  // tags of each written band
    std::vector<void*> noticeArguments;            // a of each page notice
    std::vector<StageDescriptor> noticeStages;     // stage of each page notice
    std::vector<int32_t> requestedFormats;         // at InitializeConversion
    std::vector<std::pair<BandDescriptor, BandDescriptor>> geometryQuestions;  // kCommandServesBand
};

// Slot i of the pipeline: 0 auxiliary, 1 to 5 the stages 2 to 6.
extern std::array<FakeStage, 6> g_fakes;

// Installs the fakes for the managers built while it lives, with every fake
// reset; restores the real services at the end.
class FakeServices {
public:
    FakeServices();
    ~FakeServices();
    FakeStage& Slot(int slot) { return g_fakes[slot]; }
    FakeStage& Stage(int stage) { return g_fakes[stage - 1]; }
    void Reset() { g_fakes = {}; }
};

// A handle built on the fakes (empty creation string unless given) with the
// conversion string set up; null when either step fails.
// Its arrow reaches the internals through the test peer.
struct Handle {
    CInterfaceManager* manager = nullptr;
    ConversionInfo info{};
    ~Handle();
    InterfaceManagerTestPeer* operator->() {
        peer = InterfaceManagerTestPeer(manager);
        return &peer;
    }

private:
    InterfaceManagerTestPeer peer;
};
bool MakeHandle(Handle& handle, const char* conversion, const char* creation = "");

// A band of `lines` lines of a format, each byte of line i of plane p set to
// `first` + i + kPlaneStep x p (mod 256); owns its bytes.
inline constexpr int kPlaneStep = 40;
struct OwnedBand {
    BandDescriptor band{};
    std::vector<uint8_t> bytes;
    OwnedBand(int32_t format, int32_t width, int32_t lines, uint8_t first = 0);
    uint8_t* Line(int plane, int line);
};

// The value that every byte of a line of one plane holds in a copy of a
// band's bytes, or -1 when the line's bytes differ.
int LineValue(const std::vector<uint8_t>& bytes, const BandDescriptor& band, int plane, int line);

// A driver's output band record of a geometry (no buffer: the library's).
BandDescriptor OutputBand(int32_t format, int32_t width, int32_t lines);

}  // namespace tvra::test
