/*
 * Pins down the exact bytes that PclXlWriter emits. A table pairs a call on the writer with its
 * full expected output, from single tagged values up to whole operators with their attributes. The
 * loop at the end gives each case a new writer and an empty vector, collects the output through a
 * callback and compares the two, so no case depends on another.
 */
#include "output/filters/pclxl_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

// The writer's output callback: context is the address of the Bytes vector given to the
// constructor. It appends, so an element may arrive in one piece or in several.
void Append(void* context, const uint8_t* data, size_t length) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), data, data + length);
}

// bytes is the complete output of write, so a surplus byte fails the case just as a missing one
// does.
struct WriterCase {
    const char* name;
    std::function<void(PclXlWriter&)> write;
    Bytes bytes;
};

// Values too wide for their type are cut to the low bits: UInt16(0x12345) keeps 0x2345 and writes
// 45 23 after its tag C1. Floats follow the same byte order, 1.0 being 0x3F800000 and so 00 00 80
// 3F.
TEST(PclXlWriterTest, WritesEachElementLowByteFirst) {
    const uint8_t name[] = {'O', 'v', 'e', 'r', 'l', 'a', 'y'};
    // An operator comes after its attributes, and an attribute's value before its id:
    // SetColorSpace(2) is C0 02 for the value, F8 03 for the attribute and 6A for the operator.
    const std::vector<WriterCase> cases = {
        {"ubyte", [](PclXlWriter& w) { w.UByte(0x1AB); }, {0xC0, 0xAB}},
        {"uint16 keeps 16 bits", [](PclXlWriter& w) { w.UInt16(0x12345); }, {0xC1, 0x45, 0x23}},
        {"uint32", [](PclXlWriter& w) { w.UInt32(0x01020304); }, {0xC2, 4, 3, 2, 1}},
        {"sint16_xy", [](PclXlWriter& w) { w.SInt16Xy(-2, 300); }, {0xD3, 0xFE, 0xFF, 0x2C, 0x01}},
        {"ubyte_array of n takes n + 4", [](PclXlWriter& w) { w.UByteArray(Bytes{7, 8}); },
         {0xC8, 0xC1, 2, 0, 7, 8}},
        {"attribute 0 writes nothing", [](PclXlWriter& w) { w.Attribute(0); }, {}},
        {"BeginSession",
         [](PclXlWriter& w) { w.BeginSession(600, 1200); },
         {0xD1, 0x58, 0x02, 0xB0, 0x04, 0xF8, 0x89, 0xC0, 0, 0xF8, 0x86, 0xC0, 2, 0xF8, 0x8F, 0x41}},
        {"OpenDataSource", [](PclXlWriter& w) { w.OpenDataSource(); },
         {0xC0, 0, 0xF8, 0x88, 0xC0, 1, 0xF8, 0x82, 0x48}},
        {"BeginPage", [](PclXlWriter& w) { w.BeginPage(2, 4); },
         {0xC0, 0, 0xF8, 0x28, 0xC0, 2, 0xF8, 0x25, 0xC0, 4, 0xF8, 0x26, 0x43}},
        {"SetPageOrigin", [](PclXlWriter& w) { w.SetPageOrigin(100, 50); },
         {0xD3, 100, 0, 50, 0, 0xF8, 0x2A, 0x75}},
        {"SetPageScale 1.0", [](PclXlWriter& w) { w.SetPageScale(1.0f, 1.0f); },
         {0xD5, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0xF8, 0x2B, 0x77}},
        {"SetROP", [](PclXlWriter& w) { w.SetROP(); }, {0xC0, 0xCC, 0xF8, 0x2C, 0x7B}},
        {"SetColorSpace", [](PclXlWriter& w) { w.SetColorSpace(2); }, {0xC0, 2, 0xF8, 0x03, 0x6A}},
        {"SetCursor", [](PclXlWriter& w) { w.SetCursor(0x1234); },
         {0xD3, 0, 0, 0x34, 0x12, 0xF8, 0x4C, 0x6B}},
        {"BeginImage",
         [](PclXlWriter& w) { w.BeginImage(4960, 128, 4900, 256); },
         {0xC0, 0, 0xF8, 0x64, 0xC0, 2, 0xF8, 0x62, 0xC1, 0x60, 0x13, 0xF8, 0x6C, 0xC1, 128, 0,
          0xF8, 0x6B, 0xD1, 0x24, 0x13, 0, 1, 0xF8, 0x67, 0xB0}},
        {"ReadImage", [](PclXlWriter& w) { w.ReadImage(0, 64, 3); },
         {0xC1, 0, 0, 0xF8, 0x6D, 0xC1, 64, 0, 0xF8, 0x63, 0xC0, 3, 0xF8, 0x65, 0xB1}},
        {"embedded data", [](PclXlWriter& w) { w.EmbeddedData(Bytes{9, 9, 9}); },
         {0xFA, 3, 0, 0, 0, 9, 9, 9}},
        {"EndPage keeps 16 bits of the copies", [](PclXlWriter& w) { w.EndPage(0x10002); },
         {0xC1, 2, 0, 0xF8, 0x31, 0x44}},
        {"BeginStream",
         [](PclXlWriter& w) { w.BeginStream(pclxl::kOverlayStreamName); },
         {0xC8, 0xC1, 7, 0, 'O', 'v', 'e', 'r', 'l', 'a', 'y', 0xF8, 0x8B, 0x5B}},
        {"ReadStream", [](PclXlWriter& w) { w.ReadStream(0x10203); },
         {0xC2, 3, 2, 1, 0, 0xF8, 0x8C, 0x5C}},
        {"ExecStream", [&](PclXlWriter& w) { w.ExecStream(pclxl::kOverlayStreamName); },
         {0xC8, 0xC1, 7, 0, name[0], name[1], name[2], name[3], name[4], name[5], name[6], 0xF8,
          0x8B, 0x5E}},
        {"Comment", [](PclXlWriter& w) { w.Comment(Bytes{'h', 'i'}); },
         {0xC8, 0xC1, 2, 0, 'h', 'i', 0xF8, 0x81, 0x47}},
        {"one-byte operators",
         [](PclXlWriter& w) {
             // These take no attributes, so each call adds a single byte. The sequence checks the
             // codes only and is not a valid nesting of a real stream.
             w.PushGS();
             w.PopGS();
             w.EndImage();
             w.EndStream();
             w.CloseDataSource();
             w.EndSession();
         },
         {0x61, 0x60, 0xB2, 0x5D, 0x49, 0x42}},
    };
    // The comparison runs while the writer still exists and without any flush, so a writer that
    // held bytes back would fail here. out is declared first because the writer keeps its address.
    for (const WriterCase& c : cases) {
        Bytes out;
        PclXlWriter writer(&Append, &out);
        c.write(writer);
        EXPECT_EQ(out, c.bytes) << c.name;
    }
}

}  // namespace
}  // namespace tvra
