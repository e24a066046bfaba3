// Writers of the binary, low-byte-first form of PCL XL: data types, attribute
// tags and the operators the PCL XL filter emits. Each element (1, 2 or 4
// bytes, or one data block) goes to the sink in one call; without a sink
// nothing is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tvra {

namespace pclxl {

// Data type tags.
inline constexpr uint8_t kUByte = 0xC0;
inline constexpr uint8_t kUInt16 = 0xC1;
inline constexpr uint8_t kUInt32 = 0xC2;
inline constexpr uint8_t kUByteArray = 0xC8;
inline constexpr uint8_t kUInt16Xy = 0xD1;
inline constexpr uint8_t kSInt16Xy = 0xD3;
inline constexpr uint8_t kReal32Xy = 0xD5;
// Stands before a one-byte attribute id and binds the value written just before it.
inline constexpr uint8_t kAttributeId = 0xF8;
inline constexpr uint8_t kEmbeddedData = 0xFA;

// Attributes.
inline constexpr uint8_t kColorSpace = 0x03;
inline constexpr uint8_t kMediaSize = 0x25;
inline constexpr uint8_t kMediaSource = 0x26;
inline constexpr uint8_t kMediaType = 0x27;
inline constexpr uint8_t kOrientation = 0x28;
inline constexpr uint8_t kPageOrigin = 0x2A;
inline constexpr uint8_t kPageScale = 0x2B;
inline constexpr uint8_t kRop3 = 0x2C;
// BeginPage writes neither custom sizes nor page modes. A caller that needs them writes each value
// and its Attribute, and then Operator(kBeginPage), itself.
inline constexpr uint8_t kCustomMediaSize = 0x2F;
inline constexpr uint8_t kCustomMediaSizeUnits = 0x30;
inline constexpr uint8_t kPageCopies = 0x31;
inline constexpr uint8_t kSimplexPageMode = 0x34;
inline constexpr uint8_t kDuplexPageMode = 0x35;
inline constexpr uint8_t kDuplexPageSide = 0x36;
inline constexpr uint8_t kPoint = 0x4C;
inline constexpr uint8_t kColorDepth = 0x62;
inline constexpr uint8_t kBlockHeight = 0x63;
inline constexpr uint8_t kColorMapping = 0x64;
inline constexpr uint8_t kCompressMode = 0x65;
inline constexpr uint8_t kDestinationSize = 0x67;
inline constexpr uint8_t kSourceHeight = 0x6B;
inline constexpr uint8_t kSourceWidth = 0x6C;
inline constexpr uint8_t kStartLine = 0x6D;
inline constexpr uint8_t kCommentData = 0x81;
inline constexpr uint8_t kDataOrg = 0x82;
inline constexpr uint8_t kMeasure = 0x86;
inline constexpr uint8_t kSourceType = 0x88;
inline constexpr uint8_t kUnitsPerMeasure = 0x89;
inline constexpr uint8_t kStreamName = 0x8B;
inline constexpr uint8_t kStreamDataLength = 0x8C;
inline constexpr uint8_t kErrorReport = 0x8F;

// Operators.
inline constexpr uint8_t kBeginSession = 0x41;
inline constexpr uint8_t kEndSession = 0x42;
inline constexpr uint8_t kBeginPage = 0x43;
inline constexpr uint8_t kEndPage = 0x44;
inline constexpr uint8_t kComment = 0x47;
inline constexpr uint8_t kOpenDataSource = 0x48;
inline constexpr uint8_t kCloseDataSource = 0x49;
inline constexpr uint8_t kBeginStream = 0x5B;
inline constexpr uint8_t kReadStream = 0x5C;
inline constexpr uint8_t kEndStream = 0x5D;
inline constexpr uint8_t kExecStream = 0x5E;
inline constexpr uint8_t kPopGS = 0x60;
inline constexpr uint8_t kPushGS = 0x61;
inline constexpr uint8_t kSetColorSpace = 0x6A;
inline constexpr uint8_t kSetCursor = 0x6B;
inline constexpr uint8_t kSetPageOrigin = 0x75;
inline constexpr uint8_t kSetPageScale = 0x77;
inline constexpr uint8_t kSetROP = 0x7B;
inline constexpr uint8_t kBeginImage = 0xB0;
inline constexpr uint8_t kReadImage = 0xB1;
inline constexpr uint8_t kEndImage = 0xB2;

// ReadImage compression methods.
inline constexpr uint8_t kCompressRunLength = 1;
inline constexpr uint8_t kCompressJpeg = 2;
inline constexpr uint8_t kCompressDeltaRow = 3;

// Colour spaces.
inline constexpr uint8_t kGray = 1;
// With the 8-bit depth that BeginImage sets, an RGB pixel is 3 bytes and a gray one is 1.
inline constexpr uint8_t kRgb = 2;

// The printer finds a stored stream by its name, so BeginStream and ExecStream must be given the
// same one.
inline constexpr std::string_view kOverlayStreamName = "Overlay";

}  // namespace pclxl

// Where the writers put their bytes: (context, bytes, length).
using PclXlSink = void (*)(void* context, const uint8_t* data, size_t length);

// Holds just the sink and its context. Nothing is buffered, so there is nothing to flush at the
// end, and copies of a writer feed the same sink. No method reports failure; a sink that can fail
// has to note that in its context.
class PclXlWriter {
public:
    PclXlWriter(PclXlSink sink, void* context) : sink_(sink), context_(context) {}

    // Value writers. uint16 fields keep the low 16 bits of their value.
    void UByte(uint32_t value);
    // A larger value wraps: 70000 goes out as 4464. Image sizes, start lines, block heights and
    // copies pass through here.
    void UInt16(uint32_t value);
    void UInt32(uint32_t value);
    void UInt16Xy(uint32_t x, uint32_t y);
    void SInt16Xy(int32_t x, int32_t y);
    void Real32Xy(float x, float y);
    void UByteArray(std::span<const uint8_t> bytes);
    // The head of a ubyte_array of `count` bytes, which the caller then
    // writes.
    void UByteArrayHead(uint32_t count);
    // Written only when id is not 0.
    void Attribute(uint8_t id);
    // Writes the bare operator byte, so its attributes must be written before this call.
    void Operator(uint8_t op) { Byte(op); }
    // Carries the data that ReadImage and ReadStream announce, and goes directly after them.
    void EmbeddedData(std::span<const uint8_t> data);

    // Units are per inch: 600 and 600 make one unit a 600 dpi dot. The stream header has to go out
    // through Raw before this.
    void BeginSession(uint32_t xUnits, uint32_t yUnits);
    void OpenDataSource();
    void BeginPage(uint32_t mediaSize, uint32_t mediaSource);
    void SetPageOrigin(int32_t x, int32_t y);
    void SetPageScale(float x, float y);
    void SetROP();
    void SetColorSpace(uint32_t colorSpace);
    void SetCursor(int32_t y);
    void BeginImage(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t destWidth,
                    uint32_t destHeight);
    // Announces blockHeight lines from startLine of the open image on, so blocks of 128 lines
    // start at 0, 128, 256 and so on.
    void ReadImage(uint32_t startLine, uint32_t blockHeight, uint32_t compressMode);
    void EndImage() { Byte(pclxl::kEndImage); }
    void EndPage(uint32_t copies);
    void BeginStream(std::string_view name);
    // Belongs between BeginStream and EndStream, which together store a stream that ExecStream
    // runs later.
    void ReadStream(uint32_t length);
    void EndStream() { Byte(pclxl::kEndStream); }
    void ExecStream(std::string_view name);
    void Comment(std::span<const uint8_t> data);
    // Saves the graphics state; each call needs its own PopGS to bring that state back.
    void PushGS() { Byte(pclxl::kPushGS); }
    void PopGS() { Byte(pclxl::kPopGS); }
    // Undoes OpenDataSource and comes before EndSession, in the reverse order of opening.
    void CloseDataSource() { Byte(pclxl::kCloseDataSource); }
    void EndSession() { Byte(pclxl::kEndSession); }

    // Bytes as they are (PJL text, the stream header).
    void Raw(std::span<const uint8_t> bytes) { Put(bytes.data(), bytes.size()); }
    // The view's length counts, so no terminating zero is written.
    void Raw(std::string_view text);

private:
    void Put(const void* data, size_t length);
    void Byte(uint8_t value) { Put(&value, 1); }
    void Word(uint32_t value);
    void DoubleWord(uint32_t value);
    void AttributeUByte(uint32_t value, uint8_t id);
    void NamedStream(std::string_view name, uint8_t op);

    PclXlSink sink_;
    // Handed back to the sink unchanged. The writer does not own it, so it must outlive the last
    // write.
    void* context_;
};

}  // namespace tvra
