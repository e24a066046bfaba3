/*
 * Turns PCL XL values, attributes and operators into bytes and hands them to a sink callback as
 * they are produced. Every path ends in Put, the one place that calls the sink. Each operator
 * method writes its operands first, each value followed by its attribute tag, and the operator
 * byte last, because a PCL XL reader collects the attributes before it acts on them. The writer
 * keeps no record of what is open, so the caller must nest sessions, data sources, pages, images
 * and streams correctly.
 */
#include "output/filters/pclxl_writer.h"

#include <bit>

namespace tvra {

using namespace pclxl;

// The bytes are often a local array of the calling writer, so the sink must use or copy them
// before it returns. Empty pieces are dropped and never reach it.
void PclXlWriter::Put(const void* data, size_t length) {
    if (sink_ == nullptr || length == 0) return;
    sink_(context_, static_cast<const uint8_t*>(data), length);
}

void PclXlWriter::Raw(std::string_view text) { Put(text.data(), text.size()); }

// The shifts give the low byte first on any host: 0x1234 goes out as 34 12.
void PclXlWriter::Word(uint32_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Put(bytes, sizeof bytes);
}

void PclXlWriter::DoubleWord(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    Put(bytes, sizeof bytes);
}

void PclXlWriter::UByte(uint32_t value) {
    Byte(kUByte);
    Byte(static_cast<uint8_t>(value));
}

void PclXlWriter::UInt16(uint32_t value) {
    Byte(kUInt16);
    Word(value);
}

void PclXlWriter::UInt32(uint32_t value) {
    Byte(kUInt32);
    DoubleWord(value);
}

void PclXlWriter::UInt16Xy(uint32_t x, uint32_t y) {
    Byte(kUInt16Xy);
    Word(x);
    Word(y);
}

// A negative value keeps its two's complement form in the low 16 bits: -5 goes out as FB FF.
void PclXlWriter::SInt16Xy(int32_t x, int32_t y) {
    Byte(kSInt16Xy);
    Word(static_cast<uint32_t>(x));
    Word(static_cast<uint32_t>(y));
}

void PclXlWriter::Real32Xy(float x, float y) {
    Byte(kReal32Xy);
    DoubleWord(std::bit_cast<uint32_t>(x));
    DoubleWord(std::bit_cast<uint32_t>(y));
}

// The count carries its own uint16 tag: an array of 300 bytes starts with C8 C1 2C 01. An array
// can therefore hold at most 65535 bytes.
void PclXlWriter::UByteArrayHead(uint32_t count) {
    Byte(kUByteArray);
    UInt16(count);
}

void PclXlWriter::UByteArray(std::span<const uint8_t> bytes) {
    UByteArrayHead(static_cast<uint32_t>(bytes.size()));
    Put(bytes.data(), bytes.size());
}

void PclXlWriter::Attribute(uint8_t id) {
    if (id == 0) return;
    Byte(kAttributeId);
    Byte(id);
}

void PclXlWriter::AttributeUByte(uint32_t value, uint8_t id) {
    UByte(value);
    Attribute(id);
}

// Unlike an array's count, the length has no type tag and takes 32 bits.
void PclXlWriter::EmbeddedData(std::span<const uint8_t> data) {
    Byte(kEmbeddedData);
    DoubleWord(static_cast<uint32_t>(data.size()));
    Put(data.data(), data.size());
}

void PclXlWriter::BeginSession(uint32_t xUnits, uint32_t yUnits) {
    UInt16Xy(xUnits, yUnits);
    Attribute(kUnitsPerMeasure);
    AttributeUByte(0, kMeasure);  // inch
    AttributeUByte(2, kErrorReport);
    Byte(kBeginSession);
}

void PclXlWriter::OpenDataSource() {
    AttributeUByte(0, kSourceType);
    AttributeUByte(1, kDataOrg);  // low byte first
    Byte(kOpenDataSource);
}

void PclXlWriter::BeginPage(uint32_t mediaSize, uint32_t mediaSource) {
    AttributeUByte(0, kOrientation);  // portrait
    AttributeUByte(mediaSize, kMediaSize);
    AttributeUByte(mediaSource, kMediaSource);
    Byte(kBeginPage);
}

void PclXlWriter::SetPageOrigin(int32_t x, int32_t y) {
    SInt16Xy(x, y);
    Attribute(kPageOrigin);
    Byte(kSetPageOrigin);
}

void PclXlWriter::SetPageScale(float x, float y) {
    Real32Xy(x, y);
    Attribute(kPageScale);
    Byte(kSetPageScale);
}

void PclXlWriter::SetROP() {
    AttributeUByte(0xCC, kRop3);  // source copy
    Byte(kSetROP);
}

void PclXlWriter::SetColorSpace(uint32_t colorSpace) {
    AttributeUByte(colorSpace, kColorSpace);
    Byte(kSetColorSpace);
}

void PclXlWriter::SetCursor(int32_t y) {
    SInt16Xy(0, y);
    Attribute(kPoint);
    Byte(kSetCursor);
}

// The source size is in pixels and the destination in user units, so the two may differ and the
// printer scales the image.
void PclXlWriter::BeginImage(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t destWidth,
                             uint32_t destHeight) {
    AttributeUByte(0, kColorMapping);  // direct
    AttributeUByte(2, kColorDepth);    // 8 bits
    UInt16(sourceWidth);
    Attribute(kSourceWidth);
    UInt16(sourceHeight);
    Attribute(kSourceHeight);
    UInt16Xy(destWidth, destHeight);
    Attribute(kDestinationSize);
    Byte(kBeginImage);
}

void PclXlWriter::ReadImage(uint32_t startLine, uint32_t blockHeight, uint32_t compressMode) {
    UInt16(startLine);
    Attribute(kStartLine);
    UInt16(blockHeight);
    Attribute(kBlockHeight);
    AttributeUByte(compressMode, kCompressMode);
    Byte(kReadImage);
}

void PclXlWriter::EndPage(uint32_t copies) {
    UInt16(copies);
    Attribute(kPageCopies);
    Byte(kEndPage);
}

// The name is sent as a byte array without a terminator: "Overlay" gives C8 C1 07 00, its 7
// letters, F8 8B and then op.
void PclXlWriter::NamedStream(std::string_view name, uint8_t op) {
    UByteArray({reinterpret_cast<const uint8_t*>(name.data()), name.size()});
    Attribute(kStreamName);
    Byte(op);
}

void PclXlWriter::BeginStream(std::string_view name) { NamedStream(name, kBeginStream); }

void PclXlWriter::ExecStream(std::string_view name) { NamedStream(name, kExecStream); }

void PclXlWriter::ReadStream(uint32_t length) {
    UInt32(length);
    Attribute(kStreamDataLength);
    Byte(kReadStream);
}

void PclXlWriter::Comment(std::span<const uint8_t> data) {
    UByteArray(data);
    Attribute(kCommentData);
    Byte(kComment);
}

}  // namespace tvra
