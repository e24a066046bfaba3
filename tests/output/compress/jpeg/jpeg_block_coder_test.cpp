// Huffman coding of single blocks: the code words of the typical tables, the
// coded bytes of hand-made blocks, and the 64-bit writer against a bit-by-bit
// writer on random blocks.
#include "output/compress/jpeg/jpeg_block_coder.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

#include "output/compress/jpeg/jpeg_bit_writer.h"
#include "output/compress/jpeg/jpeg_tables.h"

namespace tvra {
namespace {

// Checks the JPEG block coder against known code words, hand-traced blocks and a second, simpler
// writer. Encode runs one block through EncodeJpegBlock and keeps both halves of the result in a
// Coded: the bytes completed and the bits left over. The leftover word holds its bit count in the
// high byte and the bits, left-aligned, in the low byte; it is passed in again as the start of the
// next block. The random test builds the same stream through BitByBit and compares both halves, so
// an error in the handover shows as well as one in the bytes.
struct Coded {
    std::vector<uint8_t> bytes;
    uint16_t carried;
};

// Nothing is flushed here: bits short of a whole byte come back in `carried`, so a block may yield
// no bytes at all.
Coded Encode(int cls, const int16_t* coefficients, int16_t previousDc, uint16_t carried) {
    uint8_t buffer[kJpegBlockBufferSize];
    int32_t count = 0;
    const uint16_t next = EncodeJpegBlock(kJpegHuffmanCodes[cls], coefficients, previousDc, carried, buffer, &count);
    return {std::vector<uint8_t>(buffer, buffer + count), next};
}

TEST(JpegBlockCoderTest, CodeWordsAreThoseOfTheTypicalTables) {
    struct Case {
        int cls;
        bool dc;
        int symbol;
        uint16_t code;
        int length;
    };
    // A DC symbol is the bit size of the difference. An AC symbol has the zero run in its high
    // four bits and the size in its low four: 0x41 is four zeros and then a value of size 1, 0xF0
    // is sixteen zeros, 0x00 ends the block.
    const Case cases[] = {
        {0, true, 0, 0b00, 2},           {0, true, 1, 0b010, 3},          {0, true, 11, 0b111111110, 9},
        {1, true, 0, 0b00, 2},           {1, true, 11, 0b11111111110, 11}, {0, false, 0x00, 0b1010, 4},
        {0, false, 0x01, 0b00, 2},       {0, false, 0xF0, 0b11111111001, 11}, {0, false, 0x41, 0b111011, 6},
        {1, false, 0x00, 0b00, 2},       {1, false, 0x01, 0b01, 2},       {1, false, 0xF0, 0b1111111010, 10},
        {0, false, 0xFA, 0b1111111111111110, 16},
    };
    for (const Case& c : cases) {
        const JpegHuffmanCode code = c.dc ? kJpegHuffmanCodes[c.cls].dc[static_cast<size_t>(c.symbol)]
                                          : kJpegHuffmanCodes[c.cls].ac[static_cast<size_t>(c.symbol)];
        EXPECT_EQ(code.code, c.code) << c.cls << " " << c.symbol;
        EXPECT_EQ(code.length, c.length) << c.cls << " " << c.symbol;
    }
    // Symbols the tables do not list have no code.
    EXPECT_EQ(kJpegHuffmanCodes[0].ac[0x0B].length, 0);
    // Length 0 marks the gap. 0x10 would mean one zero followed by a value of size 0, which is
    // itself a zero.
    EXPECT_EQ(kJpegHuffmanCodes[0].ac[0x10].length, 0);
}

TEST(JpegBlockCoderTest, HandMadeBlocksCodeToTheirBytes) {
    struct Case {
        const char* name;
        int naturalIndex;  // the one non-zero coefficient, or -1
        int16_t value;
        int16_t previousDc;
        uint16_t carried;
        std::vector<uint8_t> bytes;
        // 0x0628 reads as 6 bits, 0x28 being 001010 and two unused zeros.
        uint16_t next;
    };
    const Case cases[] = {
        // DC size 0 (00) and EOB (1010): six bits stay behind.
        {"all zero", -1, 0, 0, 0, {}, 0x0628},
        // Difference -1: size 1 (010), bit 0, EOB.
        {"dc -1", 0, -1, 0, 0, {0x4A}, 0},
        {"dc -1 against 5", 0, 4, 5, 0, {0x4A}, 0},
        // 20 zeros before a 1 at zigzag 21: DC 00, ZRL, 4/1 (111011) with bit
        // 1, EOB.
        {"zrl then run 4", kJpegZigzag[21], 1, 0, 0, {0x3F, 0xCF, 0x7A}, 0},
        // Seven carried 1-bits and DC size 3 (100) complete 0xFF: stuffed.
        {"stuffing", 0, 4, 0, 0x07FE, {0xFF, 0x00, 0x25}, 0x0100},
    };
    for (const Case& c : cases) {
        int16_t coefficients[64] = {};
        if (c.naturalIndex >= 0) {
            coefficients[c.naturalIndex] = c.value;
        }
        const Coded coded = Encode(0, coefficients, c.previousDc, c.carried);
        EXPECT_EQ(coded.bytes, c.bytes) << c.name;
        EXPECT_EQ(coded.carried, c.next) << c.name;
    }
}

TEST(JpegBlockCoderTest, BandFlushPadsWithOnes) {
    uint8_t bytes[2] = {};
    // A band that ends on a byte boundary has no bits left and gets no padding byte.
    EXPECT_EQ(JpegFlushBytes(0, bytes), 0);
    // The three bits 101 are filled up to 10111111.
    ASSERT_EQ(JpegFlushBytes(0x03A0, bytes), 1);  // 101
    EXPECT_EQ(bytes[0], 0xBF);
    // Padding can itself complete an 0xFF, which is stuffed like any other, so the buffer must
    // have room for two bytes.
    ASSERT_EQ(JpegFlushBytes(0x07FE, bytes), 2);  // 1111111
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x00);
}

// The bit writer written bit by bit, stuffing after each completed 0xFF.
struct BitByBit {
    std::vector<uint8_t> bytes;
    uint32_t partial = 0;
    int bits = 0;

    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            // Bits go in highest first. While it fills, partial is right-aligned, unlike the
            // left-aligned carried word.
            partial = partial << 1 | (value >> i & 1);
            if (++bits == 8) {
                bytes.push_back(static_cast<uint8_t>(partial));
                if (partial == 0xFF) bytes.push_back(0);
                partial = 0;
                bits = 0;
            }
        }
    }
};

TEST(JpegBlockCoderTest, AccumulatorAgreesWithABitByBitWriter) {
    std::mt19937 random(7);
    for (int n = 0; n < 3000; ++n) {
        const int cls = n % 2;
        int16_t coefficients[64] = {};
        // Density 0 gives blocks of zeros, 1 to 3 fill about that many fifths of the places, and 4
        // draws a value for each place.
        const int density = n % 5;
        for (int i = 0; i < 64; ++i) {
            const uint32_t r = random();
            if (density == 4 || r % 5 < static_cast<uint32_t>(density)) {
                // DC stays within -1023..1023 and AC within -511..511. With previousDc in the DC
                // range too, a difference is at most 2046 in size, which needs 11 bits, the
                // largest DC size.
                coefficients[i] = static_cast<int16_t>(static_cast<int>(r >> 8) % (i == 0 ? 2047 : 1023) -
                                                       (i == 0 ? 1023 : 511));
            }
        }
        const int carriedBits = static_cast<int>(random() % 8);
        const uint32_t carriedValue = random() & ((1u << carriedBits) - 1) & 0x7Fu;
        // Builds the carried word as the coder would: the three bits 101 become 5 << 5 = 0xA0
        // under a count of 3, so 0x03A0.
        const uint16_t carried = carriedBits == 0 ? 0
                                                  : static_cast<uint16_t>(carriedValue << (8 - carriedBits) |
                                                                          static_cast<uint32_t>(carriedBits) << 8);
        const int16_t previousDc = static_cast<int16_t>(static_cast<int>(random() % 2047) - 1023);

        BitByBit expected;
        expected.Put(carriedValue, carriedBits);
        const auto& codes = kJpegHuffmanCodes[cls];
        const auto magnitude = [&](int value, const JpegHuffmanCode& code) {
            const int size = std::bit_width(static_cast<unsigned>(std::abs(value)));
            expected.Put(code.code, code.length);
            // A negative value is sent as the low bits of value - 1: -5 has size 3 and -6 & 7 = 2,
            // so 010, the complement of 101. Size 0 puts no bits.
            expected.Put(static_cast<uint32_t>(value < 0 ? value - 1 : value) & ((1u << size) - 1), size);
        };
        const int difference = static_cast<int16_t>(coefficients[0] - previousDc);
        magnitude(difference, codes.dc[static_cast<size_t>(std::bit_width(static_cast<unsigned>(std::abs(difference))))]);
        int run = 0;
        for (int k = 1; k < 64; ++k) {
            const int value = coefficients[kJpegZigzag[k]];
            if (value == 0) {
                ++run;
                continue;
            }
            // Sixteen-zero codes are written only once a non-zero value follows; 20 zeros give one
            // of them and leave a run of 4 for the symbol.
            for (; run > 15; run -= 16) expected.Put(codes.ac[0xF0].code, codes.ac[0xF0].length);
            magnitude(value, codes.ac[static_cast<size_t>(run << 4 | std::bit_width(static_cast<unsigned>(std::abs(value))))]);
            run = 0;
        }
        // Zeros at the end of the block collapse into one EOB, however many there are. A block
        // whose last zigzag place is non-zero gets none.
        if (run > 0) expected.Put(codes.ac[0].code, codes.ac[0].length);

        const Coded coded = Encode(cls, coefficients, previousDc, carried);
        ASSERT_EQ(coded.bytes, expected.bytes) << n;
        const uint16_t expectedCarried =
            expected.bits == 0 ? 0
                               : static_cast<uint16_t>(expected.partial << (8 - expected.bits) |
                                                       static_cast<uint32_t>(expected.bits) << 8);
        ASSERT_EQ(coded.carried, expectedCarried) << n;
        // At most seven bits are carried, so the lowest bit of the low byte is always 0.
        ASSERT_NE(coded.carried & 0xFF, 0xFF);
    }
}

}  // namespace
}  // namespace tvra
