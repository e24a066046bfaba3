/*
 * Holds the constant data for quantising, ordering and Huffman coding JPEG coefficients. Each
 * Huffman table is written down once, as counts per code length and a symbol list, and the
 * compiler turns that list into code words indexed by symbol. The lists a decoder is told about
 * and the codes an encoder emits therefore come from the same source and cannot drift apart.
 * Nothing here changes at run time, so the tables can be read in any order and from several
 * threads.
 */
#include "output/compress/jpeg/jpeg_tables.h"

#include <cstddef>

namespace tvra {

// Each entry divides the coefficient at the same row and column, so none may be zero, and a larger
// one discards more detail. The first index picks the same set here and in the chrominance table.
const uint8_t kJpegLuminanceQuant[kJpegTableSets][64] = {
    {11, 11, 11, 11, 15, 22, 30, 34, 11, 11, 11, 15, 19, 34, 34, 30,
     11, 11, 11, 15, 22, 34, 38, 30, 11, 11, 15, 19, 30, 45, 42, 34,
     15, 19, 26, 34, 42, 61, 57, 45, 15, 22, 30, 34, 42, 53, 61, 53,
     34, 38, 45, 45, 53, 61, 61, 53, 42, 57, 57, 53, 61, 57, 61, 61},
    {6, 6, 6, 6, 8, 12, 17, 19, 6, 6, 6, 8, 10, 19, 19, 17,
     6, 6, 6, 8, 12, 19, 21, 17, 6, 6, 8, 10, 17, 25, 23, 19,
     8, 10, 15, 19, 23, 34, 32, 25, 8, 12, 17, 19, 23, 30, 34, 30,
     19, 21, 25, 25, 30, 34, 34, 30, 23, 32, 32, 30, 34, 32, 34, 34},
    {6, 4, 4, 6, 10, 16, 20, 24, 5, 5, 6, 8, 10, 23, 24, 22,
     6, 5, 6, 10, 16, 23, 28, 22, 6, 7, 9, 12, 20, 35, 32, 25,
     7, 9, 15, 22, 27, 44, 41, 31, 10, 14, 22, 26, 32, 42, 45, 37,
     20, 26, 31, 25, 41, 48, 48, 40, 29, 37, 38, 39, 45, 40, 41, 40},
    {2, 2, 4, 6, 10, 16, 20, 24, 2, 2, 6, 8, 10, 23, 24, 22,
     6, 5, 6, 10, 16, 23, 28, 22, 6, 7, 9, 12, 20, 35, 32, 25,
     7, 9, 15, 22, 27, 44, 41, 31, 10, 14, 22, 26, 32, 42, 45, 37,
     20, 26, 31, 35, 41, 48, 48, 40, 29, 37, 38, 39, 45, 40, 41, 40},
    {1, 1, 1, 2, 2, 4, 5, 6, 1, 1, 1, 2, 3, 6, 6, 6,
     1, 1, 2, 2, 4, 6, 7, 6, 1, 2, 2, 3, 5, 9, 8, 6,
     2, 2, 4, 6, 7, 11, 10, 8, 2, 4, 6, 6, 8, 10, 11, 9,
     5, 6, 8, 9, 10, 12, 12, 10, 7, 9, 10, 10, 11, 10, 10, 10},
};

const uint8_t kJpegChrominanceQuant[kJpegTableSets][64] = {
    {11, 15, 22, 42, 57, 53, 57, 61, 22, 30, 38, 53, 61, 61, 57, 57,
     22, 30, 49, 76, 80, 91, 84, 80, 45, 49, 61, 57, 57, 61, 72, 84,
     84, 88, 99, 103, 107, 91, 91, 88, 80, 68, 65, 68, 76, 84, 84, 91,
     118, 111, 91, 84, 80, 72, 80, 84, 99, 118, 137, 107, 84, 103, 137, 168},
    {6, 8, 12, 23, 32, 30, 32, 34, 12, 17, 21, 30, 34, 34, 32, 32,
     12, 17, 28, 43, 45, 51, 47, 45, 25, 28, 34, 32, 32, 34, 41, 47,
     47, 49, 56, 58, 60, 51, 51, 49, 45, 38, 36, 38, 43, 47, 47, 51,
     66, 62, 51, 47, 45, 41, 45, 47, 56, 66, 77, 60, 47, 58, 77, 95},
    {7, 7, 10, 19, 40, 40, 40, 40, 7, 8, 10, 26, 40, 40, 40, 40,
     10, 10, 22, 40, 40, 40, 40, 40, 19, 26, 40, 40, 40, 40, 40, 40,
     40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40,
     40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40},
    {2, 4, 10, 19, 40, 40, 40, 40, 4, 4, 10, 26, 40, 40, 40, 40,
     10, 10, 22, 40, 40, 40, 40, 40, 19, 26, 40, 40, 40, 40, 40, 40,
     40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40,
     40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40},
    {1, 1, 2, 5, 10, 10, 10, 10, 1, 1, 3, 7, 10, 10, 10, 10,
     2, 3, 6, 10, 10, 10, 10, 10, 5, 7, 10, 10, 10, 10, 10, 10,
     10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
     10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
};

// A permutation of 0 to 63 that walks the block's diagonals from low to high frequency. Position
// 2, for example, holds 8, which is row 1, column 0.
const uint8_t kJpegZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

namespace {

// Both classes share this list, as their DC tables differ only in the code lengths. Each symbol is
// also its index in the 12-entry dc array.
constexpr uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// The order carries meaning: symbols take codes from the shortest up, so moving one changes its
// code. The high four bits are the run of zeros and the low four the size; 0x00 ends the block and
// 0xf0 stands for sixteen zeros.
constexpr uint8_t kLuminanceAcSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

// Holds the same 162 symbols as the luminance list in another order. End of block comes first here
// and gets the 2-bit code 00, where luminance gives it the 4-bit code 1010.
constexpr uint8_t kChrominanceAcSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

// Code words in the order of the symbol list: within one length the codes
// count up, and each longer length continues from the last code doubled.
template <size_t N>
constexpr void AssignCodes(const uint8_t (&counts)[16], const uint8_t* symbols,
                           std::array<JpegHuffmanCode, N>& codes) {
    // Wider than the stored 16 bits because both AC tables end on code 0xFFFE, and the increment
    // and doubling after it reach 0x1FFFE.
    uint32_t code = 0;
    int next = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < counts[length - 1]; ++i) {
            // Stored by symbol, not by list position, so that an encoder finds a code with one
            // index. Every symbol must be below N, and those not listed keep length 0.
            codes[symbols[next++]] = {static_cast<uint16_t>(code), static_cast<uint8_t>(length)};
            ++code;
        }
        // Runs for lengths without codes too, since each further bit doubles the code. In
        // luminance DC, 00 is followed by 010 to 110 at length 3, then 1110 at length 4.
        code <<= 1;
    }
}

// The counts must add up to the symbol count, here 1 + 5 + 6 x 1 = 12. Size 0 gets 2 bits, sizes 1
// to 5 get 3, and size 11 gets 9.
constexpr JpegHuffmanSpec kLuminanceDc{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, kDcSymbols, 12};
// Sizes 0 to 2 get 2 bits, and each larger size one bit more than the one before, up to 11 bits
// for size 11.
constexpr JpegHuffmanSpec kChrominanceDc{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, kDcSymbols, 12};
constexpr JpegHuffmanSpec kLuminanceAc{{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
                                       kLuminanceAcSymbols, 162};
constexpr JpegHuffmanSpec kChrominanceAc{{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
                                         kChrominanceAcSymbols, 162};

// The empty initialiser gives every entry length 0 first, which marks the AC symbols that no list
// names.
constexpr JpegHuffmanCodes DeriveCodes(const JpegHuffmanSpec& dc, const JpegHuffmanSpec& ac) {
    JpegHuffmanCodes codes{};
    AssignCodes(dc.counts, dc.symbols, codes.dc);
    AssignCodes(ac.counts, ac.symbols, codes.ac);
    return codes;
}

}  // namespace

// The order here and in kJpegHuffmanCodes must follow JpegHuffmanClass, or the codes written would
// not match the table announced for them.
const JpegHuffmanSpec kJpegDcSpec[2] = {kLuminanceDc, kChrominanceDc};
const JpegHuffmanSpec kJpegAcSpec[2] = {kLuminanceAc, kChrominanceAc};

// constinit makes the build fail if the codes cannot be computed at compile time, so other static
// initialisers can already use them.
constinit const JpegHuffmanCodes kJpegHuffmanCodes[2] = {
    DeriveCodes(kLuminanceDc, kLuminanceAc),
    DeriveCodes(kChrominanceDc, kChrominanceAc),
};

}  // namespace tvra
