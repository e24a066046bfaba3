// The constant tables of the baseline JPEG writer: the five quantisation
// table sets, the zigzag order, the typical Huffman tables as their DHT
// lists, and the code words derived from those lists.
#pragma once

#include <array>
#include <cstdint>

namespace tvra {

inline constexpr int kJpegTableSets = 5;

// Natural (row-major) order; set 4 quantises most finely.
extern const uint8_t kJpegLuminanceQuant[kJpegTableSets][64];
extern const uint8_t kJpegChrominanceQuant[kJpegTableSets][64];

// kJpegZigzag[k]: the natural index of zigzag position k.
extern const uint8_t kJpegZigzag[64];

// A Huffman table as the DHT segment lists it: the count of codes of each
// length 1 to 16, then the symbols in code order.
struct JpegHuffmanSpec {
    uint8_t counts[16];
    const uint8_t* symbols;
    int symbolCount;
};

enum JpegHuffmanClass : int { kJpegLuminance = 0, kJpegChrominance = 1 };

// [class]: 0 luminance, 1 chrominance.
extern const JpegHuffmanSpec kJpegDcSpec[2];
extern const JpegHuffmanSpec kJpegAcSpec[2];

struct JpegHuffmanCode {
    uint16_t code = 0;
    uint8_t length = 0;  // 0: the symbol has no code
};

// Code words of one class: DC by magnitude size 0 to 11, AC by symbol
// (run x 16 + size).
struct JpegHuffmanCodes {
    std::array<JpegHuffmanCode, 12> dc;
    std::array<JpegHuffmanCode, 256> ac;
};

extern const JpegHuffmanCodes kJpegHuffmanCodes[2];

}  // namespace tvra
