// PCL XL (class 2.1) of 8-bit gray or RGB pages: the job framed in PJL, one
// session with an optional overlay stream, per page its media, duplex mode,
// origin, scale and colour space, and per band one image of PackBits,
// delta-row or JPEG data. The page-bitmap emulations send a band's object
// plane ahead of its image in comment records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "output/filter_abstract.h"
#include "output/filters/pclxl_writer.h"

namespace tvra {

// How a band's image data is coded.
enum class Pcl6Compression : int32_t {
    kByFormat = 0,    // gray: run-length, RGB: delta row
    kDeltaRow = 1,
    kRunLength = 2,
    kJpeg = 3,
    kJpegByHint = 4,  // JPEG when the band has a content hint, else delta row
};

// The notice of the stream header: who wrote the stream.
inline constexpr char kPcl6Notice[] = "Orlenta PCL XL writer";
static_assert(sizeof kPcl6Notice - 1 <= 24);

// The stream header every PCL XL stream (and the overlay) opens with.
inline constexpr char kPcl6StreamHeader[] = ") HP-PCL XL;2;1;";

class FilterPCL6 : public FilterAbstract {
public:
    FilterPCL6(bool pageBitmap, Pcl6Compression compression);
    ~FilterPCL6() override = default;

    bool Reserved1(int32_t value) override { return value == 0; }
    void GetBandGeometry(PageRecord* page) override;
    bool StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo* info) override;
    bool EndJob(PageRecord* page) override;
    bool StartPage(PageRecord* page) override;
    bool EndPage(PageRecord* page) override;
    bool WriteBand(PageRecord* page, BandBlock* block) override;
    bool WriteOverlay(const uint8_t* data, int32_t size) override;

    // The most bytes one band of the page can write, whichever coding it
    // takes: framing, image data at its worst, and the object plane.
    static int64_t BandCapacity(const PageRecord& page);

    // The PCL XL MediaSize of a Windows paper code, in place; false when
    // there is none. With `isIndex` set the code stays and is taken.
    static bool MapPaperCode(int32_t isIndex, int32_t* code);
    // The PCL XL MediaSource of a driver source (unchanged with `isIndex`).
    static int32_t MapMediaSource(int32_t isIndex, int32_t source);

private:
    // Where a band's image sits on the page and how many of its lines it
    // takes.
    struct BandPlacement {
        int32_t y = 0;      // device line of the image's top
        int32_t lines = 0;  // raster lines of the band taken
        int32_t scale = 1;  // device lines per raster line
    };
    // One comment record of object-plane lines.
    struct PlaneChunk {
        size_t start = 0;
        size_t bytes = 0;
        uint32_t lines = 0;
    };

    static void ToOutput(void* context, const uint8_t* data, size_t length);
    bool PlaceBand(const PageRecord& page, const BandBlock& block, BandPlacement& placement) const;
    // Codes the band's first `lines` lines; the coded bytes and the
    // ReadImage method, or false.
    bool CodeImage(const PageRecord& page, const BandBlock& block, int32_t lines,
                   std::span<const uint8_t>& coded, uint8_t& method);
    // Copies the band's first `lines` lines into rows of the page's line
    // length.
    bool StageRows(const PageRecord& page, const BandBlock& block, int32_t lines);
    bool CodeRows(const PageRecord& page, int32_t lines, bool deltaRow, std::span<const uint8_t>& coded);
    bool CodeJpeg(const PageRecord& page, const BandBlock& block, int32_t lines,
                  std::span<const uint8_t>& coded);
    // Codes the object plane into chunks; false when it cannot be coded.
    bool CodeObjectPlane(const PageRecord& page, const BandBlock& block);
    void WriteObjectPlane(const PageRecord& page, const BandBlock& block);
    bool Grow(std::vector<uint8_t>& buffer, int64_t size);

    bool pageBitmap_;
    Pcl6Compression compression_;
    PclXlWriter writer_;
    std::vector<uint8_t> seedRow_;
    bool hasSeedRow_ = false;
    std::vector<uint8_t> rows_;
    std::vector<uint8_t> compressionBuffer_;
    std::vector<uint8_t> jpegData_;
    std::vector<uint8_t> planeBuffer_;
    std::vector<uint8_t> planeLine_;
    std::vector<PlaneChunk> planeChunks_;
};

// The filter of a PCL XL emulation (2, 6, 7, 40 to 43); null for others.
std::unique_ptr<FilterAbstract> CreatePcl6Filter(int32_t emulationId);

// 2, 6, 7 and 40 to 43.
bool IsPcl6Emulation(int32_t emulationId);

// How the emulations that code by format code a band of `format`; empty
// for a format they have no coding for.
std::optional<Pcl6Compression> Pcl6CompressionByFormat(int32_t format);

// Whether the filter of PCL XL emulation `emulationId` prints bands of
// `format`.
bool Pcl6CodesFormat(int32_t emulationId, int32_t format);

}  // namespace tvra
