// The halftoning service object: its screens, column caches, settings and
// edge-enhancement tables, in a scalar class and an SSE2 class. The kernel
// set a set-up runs (the class's own, or the scalar one where the class's
// kernel is not built) decides the layout of the multi-level screens, the
// column indices, the input asked of the colour stage and the band slots.
#pragma once

#include <array>
#include <cstdint>

#include "halftone/setup/bordered_view.h"
#include "halftone/setup/halftone_kernel_coverage.h"
#include "halftone/setup/halftone_records.h"
#include "halftone/tables/iem_tables.h"
#include "halftone/screens/screen_column_index.h"
#include "halftone/screens/screen_preparation.h"
#include "interface/pipeline_types.h"
#include "tvra.h"

namespace tvra {

struct BandSlot;

// Band slots by the input format they screen.
enum BandSlotNumber : int32_t {
    kSlotGray8 = 1,
    kSlotGray8Po8 = 2,
    kSlotGray8Pe8 = 3,
    kSlotCmyk32 = 4,
    kSlotCmyk32Po8 = 5,
    kSlotCmyk32Pe8 = 6,
    kSlotKcmy8x4 = 7,
    kSlotKcmy8x4Po8 = 8,
    kSlotKcmy8x4Pe8 = 9,
};
inline constexpr int kBandSlotCount = 9;

// The band slot of an input format; 0 for a format that has none.
int32_t BandSlotOfFormat(int32_t format);

class CHalftoningService {
public:
    CHalftoningService() : CHalftoningService(HalftoneKernelClass::kScalar) {}
    virtual ~CHalftoningService() = default;
    CHalftoningService(const CHalftoningService&) = delete;
    CHalftoningService& operator=(const CHalftoningService&) = delete;

    // The kernels the class is made for, and those the current set-up runs.
    HalftoneKernelClass NativeKernels() const { return native_; }
    HalftoneKernelClass Kernels() const { return kernels_; }
    void RunKernels(HalftoneKernelClass kernels) { kernels_ = kernels; }

    // What band slot `slot` (1 to 9) runs; null for a slot that returns 0.
    const BandSlot* GetBandSlot(int32_t slot) const;
    // How multi-level screens are prepared for the kernels.
    ScreenLayout Layout() const;
    // Spacing of the column-index entries of a screen with these levels.
    int32_t ColumnBytesPerPixel(int32_t levels) const;

    // The column index of screen `index` for `count` columns, or null.
    const uint16_t* GetColumnIndex(int32_t index, int32_t count);
    // Page notice: fills the column caches for the page width. 1 when any
    // screen has thresholds.
    int32_t OnStartPage(int32_t width);
    // Whether the set-up screens a band of the input's format and own lines
    // into one of the output's format and sizes (neither needs data): the
    // question a band engine asks before it hands a geometry over.
    bool ServesBand(const BandDescriptor& input, const BandDescriptor& output) const;
    // One band through its slot; 0 for a format without slot.
    int32_t ProcessBand(const BandDescriptor* input, BandDescriptor* output, int32_t firstLine);

    std::array<PreparedScreen, kScreenCount> screens;
    std::array<ScreenColumnCache, kScreenCount> columnCaches;
    HalftoneSettings settings;  // firstLine stays 0
    IemTables iemTables;
    // The edge-enhancement kernels' padded lines, kept from band to band.
    EdgeWindowStorage windowStorage;

protected:
    explicit CHalftoningService(HalftoneKernelClass native);

private:
    HalftoneKernelClass native_;
    HalftoneKernelClass kernels_;
};

class CSSE2HalftoningService final : public CHalftoningService {
public:
    CSSE2HalftoningService() : CHalftoningService(HalftoneKernelClass::kSse2) {}
};

// Command 2: chooses and runs the set-up for the formats of the stage. 1 when
// the stage is enabled.
int32_t InitializeHalftoning(CHalftoningService* service, ServiceContext* context);

}  // namespace tvra
