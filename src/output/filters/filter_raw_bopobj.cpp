/*
 * Turns the bands of a page into two 24-bit bitmap dumps, one of the picture and one of the object
 * bytes in false colours. StartPage picks the row routine and palette by pixel size and writes
 * both file headers, so it has to run before the page's bands. WriteBand then expands each source
 * row into two row buffers and appends them to the files in the order the bands arrive. EndPage,
 * the next StartPage or the destructor closes the files.
 */
#include "output/filters/filter_raw_bopobj.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "output/filters/raw_bitmap.h"
#include "output/page_record.h"
#include "platform/dump_folder.h"

namespace tvra {
namespace {

constexpr std::string_view kDocNameKey = "@PJL COMMENT DOCNAME=\"";
constexpr size_t kMaxDocumentName = 259;
constexpr int32_t kDumpBitsPerPixel = 24;

using Colour = std::array<uint8_t, 3>;

// Objects of 01 or 10 in the top two bits hide the picture.
bool HidesPicture(uint8_t object) {
    // Values 0x40 to 0xBF qualify: 0x7F >> 6 is 1 and 0x80 >> 6 is 2, while 0x3F gives 0 and 0xC0
    // gives 3.
    const int top = object >> 6;
    return top == 1 || top == 2;
}

// The pixel size is a template argument, so StartPage chooses once per page and the loop tests
// nothing per pixel. The object byte is the last of a two- or four-byte pixel; one-byte pixels
// have none and count as object 0.
template <int32_t PixelBytes>
void DumpRow(const uint8_t* source, int32_t pixels, const DebugDumpPalette& palette,
             uint8_t* picture, uint8_t* object) {
    for (int32_t x = 0; x < pixels; ++x) {
        const uint8_t* pixel = source + size_t(x) * PixelBytes;
        uint8_t* to = picture + size_t(x) * 3;
        uint8_t o = 0;
        if constexpr (PixelBytes == 4) {
            to[0] = pixel[0];
            to[1] = pixel[1];
            to[2] = pixel[2];
            o = pixel[3];
        } else {
            to[0] = to[1] = to[2] = pixel[0];
            if constexpr (PixelBytes == 2) o = pixel[1];
        }
        // Only the picture goes black; the object row still gets the colour of the hidden object.
        if (HidesPicture(o)) to[0] = to[1] = to[2] = 0;
        std::memcpy(object + size_t(x) * 3, palette[o].data(), 3);
    }
}

const char* FormatTag(int32_t format) {
    switch (format) {
        case 10: return "GRAY_1";
        case 22: return "RGBO_4";
        case 81: return "GRAY_7";
        default: return "RGBO_9";
    }
}

}  // namespace

// Formats 10 and 22 number their objects from 0 up, the others by bits cleared from 0xFF: 0xFE
// lacks bit 0, 0xEB bits 2 and 4.
DebugDumpPalette BuildDebugDumpPalette(int32_t format, int32_t pixelBytes) {
    DebugDumpPalette palette{};  // anything else: black
    auto set = [&](uint8_t object, Colour colour) { palette[object] = colour; };
    if (format == 10 || format == 22) {
        set(0xFF, {0xFF, 0xFF, 0xFF});
        set(0x00, {0x24, 0x1C, 0xED});
        set(0x01, {0x27, 0x7F, 0xFF});
        set(0x02, {0x0E, 0xC9, 0xFF});
        return palette;
    }
    // These two ranges are the ones HidesPicture blacks out. The single values set below all have
    // both top bits set, so they overwrite none of them.
    if (pixelBytes == 4) {
        for (int o = 0; o < 256; ++o) {
            if ((o >> 6) == 1) set(static_cast<uint8_t>(o), {0xCC, 0x48, 0x3F});
            if ((o >> 6) == 2) set(static_cast<uint8_t>(o), {0xA4, 0x49, 0xA3});
        }
    }
    set(0xFF, {0xFF, 0xFF, 0xFF});
    set(0xFE, {0x24, 0x1C, 0xED});
    set(0xFD, {0x27, 0x7F, 0xFF});
    set(0xFB, {0x0E, 0xC9, 0xFF});
    set(0xF7, {0x4C, 0xB1, 0x22});
    set(0xEB, {0x1D, 0xE6, 0xB5});
    set(0xDB, {0xE8, 0xA2, 0x00});
    return palette;
}

std::string FindDocumentName(const uint8_t* block, int32_t size) {
    if (block == nullptr || size < 1) return {};
    const std::string_view text(reinterpret_cast<const char*>(block), static_cast<size_t>(size));
    const size_t key = text.find(kDocNameKey);
    if (key == std::string_view::npos) return {};
    std::string_view name = text.substr(key + kDocNameKey.size());
    // Without a closing quote find returns npos, the largest size_t, so the limit wins and substr
    // stops at the block's end if that comes sooner.
    name = name.substr(0, std::min(name.find('"'), kMaxDocumentName));
    // The name ends at a zero byte as well.
    return std::string(name.substr(0, name.find('\0')));
}

// Document "a/b", page 7, format 81 and kind "BOP.bmp" give "a_b.0007.GRAY_7.BOP.bmp".
std::string DumpFileName(const std::string& documentName, int32_t page, int32_t format,
                         const char* kind) {
    std::string name = documentName;
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '\\' || c == '/' || c == ':'; },
                    '_');
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%04d.%s.%s", page, FormatTag(format), kind);
    return name + suffix;
}

FilterRAWBOPOBJ::~FilterRAWBOPOBJ() { CloseFiles(); }

void FilterRAWBOPOBJ::CloseFiles() {
    if (picture_ != nullptr) std::fclose(picture_);
    if (object_ != nullptr) std::fclose(object_);
    // Nulling both lets EndPage, StartPage and the destructor each call this without closing a
    // file twice.
    picture_ = object_ = nullptr;
}

void FilterRAWBOPOBJ::GetBandGeometry(PageRecord* page) { SetRawBandGeometry(page); }

bool FilterRAWBOPOBJ::StartJob(int32_t, int32_t, const JobHeaderInfo* info) {
    if (info == nullptr || info->pjlBlock1 == nullptr || info->pjlBlock1Size < 1) return true;
    const std::string_view block(reinterpret_cast<const char*>(info->pjlBlock1),
                                 static_cast<size_t>(info->pjlBlock1Size));
    // A block without the key leaves the name of an earlier job in place; calling FindDocumentName
    // unconditionally would empty it.
    if (block.find(kDocNameKey) != std::string_view::npos) {
        documentName_ = FindDocumentName(info->pjlBlock1, info->pjlBlock1Size);
    }
    return true;
}

bool FilterRAWBOPOBJ::StartPage(PageRecord* page) {
    // Closes the files of a page that got no EndPage, before their pointers are overwritten.
    CloseFiles();
    if (page == nullptr) return true;
    // Counts on across jobs, since StartJob does not reset it, so pages of two jobs with one
    // document name get different file names.
    ++pageCounter_;
    pixelBytes_ = std::max(page->outputBitsPerPixel / 8, 1);
    switch (pixelBytes_) {
        case 2: dumpRow_ = &DumpRow<2>; break;
        case 4: dumpRow_ = &DumpRow<4>; break;
        default: dumpRow_ = &DumpRow<1>; pixelBytes_ = 1; break;
    }
    palette_ = BuildDebugDumpPalette(page->outputFormat, pixelBytes_);
    rowPixels_ = std::max(page->bandAreaWidth, 0);
    // The row buffers include the bitmap's row padding: 101 pixels take 303 bytes and a stride of
    // 304. The padding stays zero, as DumpRow writes pixels only.
    const size_t stride = static_cast<size_t>(BitmapRowStride(rowPixels_, kDumpBitsPerPixel));
    try {
        pictureRow_.assign(stride, 0);
        objectRow_.assign(stride, 0);
    } catch (const std::bad_alloc&) {
        pictureRow_.clear();
        objectRow_.clear();
        ReportFailure();
        return false;
    }

    const BitmapHeader header = BuildBitmapHeader(*page, kDumpBitsPerPixel);
    auto open = [&](const char* kind) {
        std::FILE* file = platform::CreateDumpFile(
            DumpFileName(documentName_, pageCounter_, page->outputFormat, kind));
        // A file that cannot be created stays null and WriteBand skips it, so the other dump and
        // the job go on.
        if (file != nullptr) std::fwrite(header.data(), 1, header.size(), file);
        return file;
    };
    picture_ = open("BOP.bmp");
    object_ = open("OBJ.bmp");
    return true;
}

bool FilterRAWBOPOBJ::WriteBand(PageRecord*, BandBlock* block) {
    if (block == nullptr || dumpRow_ == nullptr) return false;
    const size_t rowBytes = static_cast<size_t>(std::max(block->rowBytes, 0));
    // The smallest of three limits keeps DumpRow inside both the source row and the row buffers:
    // width 100, 384 row bytes of 4-byte pixels and a 90-pixel page give 90.
    const int32_t pixels =
        std::min<int64_t>({block->width, int64_t(rowBytes) / pixelBytes_, rowPixels_});
    for (int32_t p = 0; p < block->planes; ++p) {
        const std::span<const uint8_t> source = block->Plane(p);
        if (source.empty()) return false;
        // The row count comes from the plane's size, not from the block's lines; a partial row at
        // the end is dropped.
        for (size_t at = 0; at + rowBytes <= source.size(); at += rowBytes) {
            // Pixels the band does not cover stay black.
            std::fill(pictureRow_.begin(), pictureRow_.end(), 0);
            std::fill(objectRow_.begin(), objectRow_.end(), 0);
            dumpRow_(source.data() + at, std::max(pixels, 0), palette_, pictureRow_.data(),
                     objectRow_.data());
            if (picture_ != nullptr) std::fwrite(pictureRow_.data(), 1, pictureRow_.size(), picture_);
            if (object_ != nullptr) std::fwrite(objectRow_.data(), 1, objectRow_.size(), object_);
        }
    }
    return true;
}

bool FilterRAWBOPOBJ::EndPage(PageRecord*) {
    CloseFiles();
    return true;
}

}  // namespace tvra
