/*
 * Puts scripted functions into the service manager's entry table and keeps their settings and
 * records in one global array, g_fakes. FakeServices clears that array and installs the table, so
 * a test sets up its fakes after constructing it and before MakeHandle, which already sends them
 * the create and initialize commands. A band sent through the handle arrives in FakeEntry, which
 * copies what it was given before CopyOwnLines writes any output. OwnedBand, OutputBand and
 * LineValue build and read back patterned bands, and they agree with the fakes on where a line
 * lies because all plane offsets come from PlanesOf.
 */
#include "interface/fake_services.h"

#include <algorithm>
#include <cstring>

#include "interface/pixel_format.h"
#include "interface/service_manager.h"

namespace tvra::test {

// The entry points are plain function pointers with no object behind them, so their state has to
// be global.
std::array<FakeStage, 6> g_fakes;

namespace {

struct PlaneSpan {
    size_t offset;
    size_t lineBytes;
};

// Planes lie one after another, each taking stride x lines bytes; the extra plane comes last with
// one byte per pixel. With four colour planes, stride 8, 10 lines and width 5, the offsets are 0,
// 80, 160, 240 and 320, and the last plane's lines are 5 bytes long. An unknown format gives an
// empty list.
std::vector<PlaneSpan> PlanesOf(const BandDescriptor& band) {
    std::vector<PlaneSpan> planes;
    const std::optional<FormatLayout> layout = GetFormatLayout(band.format);
    if (!layout) return planes;
    const size_t stride = static_cast<size_t>(band.bytesPerLine);
    const size_t lines = static_cast<size_t>(band.lines);
    for (int p = 0; p < layout->colourPlanes; ++p) planes.push_back({p * stride * lines, stride});
    if (layout->extraPlane) {
        planes.push_back({layout->colourPlanes * stride * lines, static_cast<size_t>(band.width)});
    }
    return planes;
}

// Copies the input's lines that the output holds (aligned on the first own
// line), plus the fake's constant; lines tagged 0 are skipped.
void CopyOwnLines(const FakeStage& fake, const BandDescriptor& in, const BandDescriptor& out) {
    if (in.data == nullptr || out.data == nullptr || in.format != out.format) return;
    const std::vector<PlaneSpan> inPlanes = PlanesOf(in);
    const std::vector<PlaneSpan> outPlanes = PlanesOf(out);
    const int32_t shift = in.contextAbove - out.contextAbove;
    for (int32_t line = 0; line < out.lines; ++line) {
        const int32_t source = line + shift;
        if (source < 0 || source >= in.lines) continue;
        if (in.lineTags != nullptr && in.lineTags[source] == 0) continue;
        for (size_t p = 0; p < inPlanes.size() && p < outPlanes.size(); ++p) {
            // The two bands may differ in stride, so the shorter line sets the count and the rest
            // of a longer output line is not written.
            const size_t bytes = std::min(inPlanes[p].lineBytes, outPlanes[p].lineBytes);
            const uint8_t* from = in.data + inPlanes[p].offset + source * inPlanes[p].lineBytes;
            uint8_t* to = out.data + outPlanes[p].offset + line * outPlanes[p].lineBytes;
            for (size_t i = 0; i < bytes; ++i) to[i] = static_cast<uint8_t>(from[i] + fake.addToBytes);
        }
    }
}

// Any negative setting means "follow the request"; 0 counts as a configured value.
int32_t Resolve(int32_t configured, int32_t requested) {
    return configured >= 0 ? configured : requested;
}

// One instantiation per slot gives each table entry its own address while sharing this body; Slot
// then selects the settings and records.
template <int Slot>
int32_t FakeEntry(int32_t command, void* a, void* b, ServiceContext* context) {
    FakeStage& fake = g_fakes[Slot];
    // Counted before the switch, so refused commands show up too. Codes outside the array are not
    // counted and fall to the default answer 0.
    if (command >= 0 && command < static_cast<int32_t>(fake.commands.size())) ++fake.commands[command];
    StageDescriptor* stage = context != nullptr ? context->stage : nullptr;
    switch (command) {
        case kCommandCreate:
            return fake.creates ? 1 : 0;
        case kCommandInitializeConversion:
            if (stage == nullptr) return 0;
            // Logged before the enables check, so a stage that declines still shows which format
            // it was asked for.
            fake.requestedFormats.push_back(stage->requestedFormat);
            if (!fake.enables) return 0;
            stage->enabled = 1;
            stage->inputFormat = Resolve(fake.inputFormat, stage->requestedFormat);
            stage->outputFormat = Resolve(fake.outputFormat, stage->requestedFormat);
            stage->extraLines = fake.extraLines;
            stage->stageParam = fake.stageParam;
            return 1;
        case kCommandProcessBand: {
            // Slot 0 answers without reading a or b and records no call.
            if (Slot == 0) return fake.result;
            auto* in = static_cast<BandDescriptor*>(a);
            auto* out = static_cast<BandDescriptor*>(b);
            BandCall call;
            call.input = *in;
            call.output = *out;
            call.pageLine = context->pageLine;
            // The stored descriptors keep raw pointers, which tests compare as addresses. The
            // contents are copied here because the buffers may be overwritten later, by
            // CopyOwnLines below or by the next band.
            if (in->data != nullptr && in->bufferSize > 0) {
                call.inputBytes.assign(in->data, in->data + in->bufferSize);
            }
            if (in->lineTags != nullptr) call.inputTags.assign(in->lineTags, in->lineTags + in->lines);
            if (out->lineTags != nullptr) {
                call.outputTags.assign(out->lineTags, out->lineTags + out->lines);
            }
            if (in->side != nullptr) call.side = *static_cast<BandSideRecord*>(in->side);
            fake.calls.push_back(std::move(call));
            if (fake.copies) CopyOwnLines(fake, *in, *out);
            return fake.result;
        }
        case kCommandStartJob:
            return a != nullptr && b != nullptr ? 1 : 0;
        case kCommandStartPage:
            fake.noticeArguments.push_back(a);
            // Copied before the slot 5 branch writes to the stage, so the record shows the stage
            // as it came in.
            if (stage != nullptr) fake.noticeStages.push_back(*stage);
            if (Slot == 5 && stage != nullptr) {
                stage->width = fake.pageWidth;
                stage->lines = fake.pageLines;
                stage->runAlways = fake.runAlways;
                stage->stageParam = fake.stageParam;
            }
            return 1;
        case kCommandWriteBand: {
            auto* record = static_cast<OutputBandRecord*>(a);
            fake.records.push_back(*record);
            fake.recordBytes.emplace_back(record->data, record->data + record->bufferSize);
            // Pushed even when no tags are kept, so that index i means the same band in records,
            // recordBytes and recordTags.
            fake.recordTags.emplace_back();
            if (record->lineTags != nullptr && fake.recordTagCount > 0) {
                fake.recordTags.back().assign(record->lineTags,
                                              record->lineTags + fake.recordTagCount);
            }
            return fake.result;
        }
        case kCommandEndPage:
        case kCommandEndJob:
            return b != nullptr ? 1 : 0;
        case kCommandRelease:
            return 1;
        case kCommandServesBand:
            fake.geometryQuestions.emplace_back(*static_cast<BandDescriptor*>(a),
                                                *static_cast<BandDescriptor*>(b));
            return fake.serves ? 1 : 0;
        default:
            return 0;
    }
}

// Slot 0 is reached through the first sub-service, which is why stage entry 0 stays null and entry
// i leads to slot i.
ServiceEntryTable FakeTable() {
    ServiceEntryTable table;
    table.subServices.fill(nullptr);
    table.subServices[0] = &FakeEntry<0>;
    table.stageEntries = {nullptr,       &FakeEntry<1>, &FakeEntry<2>,
                          &FakeEntry<3>, &FakeEntry<4>, &FakeEntry<5>};
    return table;
}

}  // namespace

FakeServices::FakeServices() {
    // Static because the service manager is handed its address, which must outlive this
    // constructor.
    static const ServiceEntryTable table = FakeTable();
    g_fakes = {};
    CIPServiceManager::SetEntryTableForTesting(&table);
}

FakeServices::~FakeServices() {
    CIPServiceManager::SetEntryTableForTesting(nullptr);
    g_fakes = {};
}

// The manager is null when creation failed; otherwise it is released before it is deleted.
Handle::~Handle() {
    if (manager != nullptr) {
        manager->Release();
        delete manager;
    }
}

// The creation info is dropped; handle.info is filled by the conversion step alone. If that step
// fails, the manager stays in the handle and the destructor frees it.
bool MakeHandle(Handle& handle, const char* conversion, const char* creation) {
    HandleInfo info{};
    handle.manager = CInterfaceManager::Create(creation, &info);
    if (handle.manager == nullptr) return false;
    return handle.manager->InitializeConversion(conversion, &handle.info) != 0;
}

OwnedBand::OwnedBand(int32_t format, int32_t width, int32_t lines, uint8_t first) {
    band.format = format;
    band.width = width;
    band.lines = lines;
    band.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(width, format));
    band.bufferSize = static_cast<int32_t>(GetBandBufferSize(lines, band.bytesPerLine, width, format));
    bytes.assign(static_cast<size_t>(band.bufferSize), 0);
    // The descriptor points into bytes, so bytes must not be resized afterwards. PlanesOf below
    // needs the format and sizes set above.
    band.data = bytes.data();
    const std::vector<PlaneSpan> planes = PlanesOf(band);
    for (size_t p = 0; p < planes.size(); ++p) {
        for (int32_t line = 0; line < lines; ++line) {
            std::memset(bytes.data() + planes[p].offset + line * planes[p].lineBytes,
                        static_cast<uint8_t>(first + line + kPlaneStep * p), planes[p].lineBytes);
        }
    }
}

uint8_t* OwnedBand::Line(int plane, int line) {
    const std::vector<PlaneSpan> planes = PlanesOf(band);
    return bytes.data() + planes[plane].offset + line * planes[plane].lineBytes;
}

// Compares the full stride, so padding in a colour plane must match too. Real values are 0 to 255,
// which keeps -1 distinct, and at() throws if the copy is shorter than the band's layout.
int LineValue(const std::vector<uint8_t>& bytes, const BandDescriptor& band, int plane,
              int line) {
    const std::vector<PlaneSpan> planes = PlanesOf(band);
    const size_t start = planes[plane].offset + line * planes[plane].lineBytes;
    const uint8_t value = bytes.at(start);
    for (size_t i = 1; i < planes[plane].lineBytes; ++i) {
        if (bytes.at(start + i) != value) return -1;
    }
    return value;
}

// The buffer size is filled in even though no buffer is attached.
BandDescriptor OutputBand(int32_t format, int32_t width, int32_t lines) {
    BandDescriptor band{};
    band.format = format;
    band.width = width;
    band.lines = lines;
    band.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(width, format));
    band.bufferSize = static_cast<int32_t>(GetBandBufferSize(lines, band.bytesPerLine, width, format));
    return band;
}

}  // namespace tvra::test
