#include "interface/creation_options.h"

#include <gtest/gtest.h>

#include <string>

#include "interface/interface_manager_test_peer.h"
#include "interface/string_decoder.h"

namespace tvra {
namespace {

CreationOptions Read(const std::string& text) {
    CStringDecoder decoder;
    decoder.Load(text.c_str());
    CreationOptions options;
    EXPECT_EQ(InterfaceManagerTestPeer::ReadCreationOptions(&decoder, &options), 1);
    return options;
}

struct Position {
    int group;
    int index;
    int32_t value;
};

void ExpectOnly(const CreationOptions& options, std::initializer_list<Position> set,
                const std::string& label) {
    CreationOptions expected;
    for (const Position& p : set) expected.groups[p.group][p.index] = p.value;
    for (int g = 0; g < kServiceSlotCount; ++g) {
        for (int i = 0; i < kOptionsPerGroup; ++i) {
            EXPECT_EQ(options.groups[g][i], expected.groups[g][i])
                << label << ": group " << g << " index " << i;
        }
    }
}

TEST(CreationOptionsTest, NamedKeysLandInTheirGroups) {
    ExpectOnly(Read(""), {}, "empty");
    ExpectOnly(Read("ID_GRAYSCALEENHANCEMENT=ON,ID_UCSSERVICE=MAKEUCS,ID_EXTTABLE=EXT3D,"
                    "ID_RGBIP=IBCE,ID_FINEEDGE=ON,ID_TRAPPING=MAXIMUM,ID_EDGEENHANCE=NORMAL,"
                    "ID_PATTERNOPT=ON,ID_EMULID=RAW"),
               {{0, 0, 1}, {0, 1, 4}, {2, 0, 1}, {2, 1, 3}, {3, 0, 1}, {4, 0, 3}, {4, 1, 1},
                {4, 2, 1}, {5, 0, 1000}},
               "all keys");
    ExpectOnly(Read("N_TRAPPING=2,N_EMULID=30"), {{4, 0, 2}, {5, 0, 30}}, "number twins");
}

TEST(CreationOptionsTest, PackedOptionsAndTheirPrecedence) {
    struct Case {
        const char* text;
        std::initializer_list<Position> set;
    };
    const Case cases[] = {
        // Part A: the first non-zero field of bytes 0-3 sets group 0 at its index.
        {"XA_TVRAPARAM=40000000000000000000", {{0, 0, 1}}},
        {"XA_TVRAPARAM=40000000000000000000,ID_GRAYSCALEENHANCEMENT=OFF", {}},
        {"XA_TVRAPARAM=0C000000", {{0, 2, 3}}},
        {"XA_TVRAPARAM=00300000", {{0, 5, 3}}},
        // Fields before the first non-zero one are zero, so only it is stored;
        // the later fields come along in the low bits of the shifted part.
        {"XA_TVRAPARAM=00000001", {{0, 15, 1}}},
        {"XA_TVRAPARAM=4C000000", {{0, 0, 1}}},
        // Part B: field 0 goes to group 3 index 0, fields 1-7 to group 1.
        {"XA_TVRAPARAM=00000000C000", {{3, 0, 3}}},
        {"XA_TVRAPARAM=000000001000", {{1, 1, 1}}},
        {"XA_TVRAPARAM=00000000C400", {{3, 0, 3}, {1, 2, 0x31}}},
        // Part C replaces what part B stored in group 3 index 0.
        {"XA_TVRAPARAM=00000000C0004000", {{3, 0, 1}}},
        {"XA_TVRAPARAM=0000000000000030", {{3, 5, 3}}},
        // Part D: bytes 8-9 = 10 00 sets group 4 index 1.
        {"XA_TVRAPARAM=00000000000000001000", {{4, 1, 1}}},
        {"XA_TVRAPARAM=00000000000000001000,ID_EDGEENHANCE=MAXIMUM", {{4, 1, 2}}},
    };
    for (const Case& c : cases) ExpectOnly(Read(c.text), c.set, c.text);
}

TEST(CreationOptionsTest, NullArgumentsFail) {
    CreationOptions options;
    CStringDecoder decoder;
    decoder.Load("");
    EXPECT_EQ(InterfaceManagerTestPeer::ReadCreationOptions(nullptr, &options), 0);
    EXPECT_EQ(InterfaceManagerTestPeer::ReadCreationOptions(&decoder, nullptr), 0);
    const uint8_t packed[kPackedOptionBytes] = {};
    EXPECT_EQ(DecodePackedOptions(packed, nullptr), 0);
}

}  // namespace
}  // namespace tvra
