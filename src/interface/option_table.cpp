/*
 * Holds the fixed vocabulary of the symbolic options and finds an option's record by its key. Each
 * record points to one of the value lists above it, and several records can share a list.
 * Everything is constant data with static storage, so the spans and record pointers handed out
 * stay valid and need no release. The numbers are stored codes rather than positions, so a list
 * must be searched and never indexed by value.
 */
#include "interface/option_table.h"

#include <array>

namespace tvra {
namespace {

// Shared by seven records, so a name added here becomes valid for all of them.
constexpr OptionValue kOffOn[] = {{"OFF", 0}, {"ON", 1}};

// The codes run from 1 to 13; the record's default of 0 therefore matches no named service.
constexpr OptionValue kUcsService[] = {
    {"GETCTSTABLE", 1},        {"GETUCSTABLE", 2},       {"APPLYUCCMTABLE", 3},
    {"MAKEUCS", 4},            {"MODIFYUCSPRN", 5},      {"MAKEUCSPRNBIN", 6},
    {"MAKEBASE", 7},           {"GETCTSTABLE_BUFF", 8},  {"GETUCSTABLE_BUFF", 9},
    {"MAKEUCS_BUFF", 10},      {"MODIFYUCSPRN_BUFF", 11}, {"MAKEUCSPRNBIN_BUFF", 12},
    {"UCSMANAGER_BUFF", 13},
};

constexpr OptionValue kExtTable[] = {{"EXT3D", 1}};

// Serves both the input and the output format. The codes have gaps, for example 47 is followed by
// 60, and the default of 0 is the same number as BLACK1.
constexpr OptionValue kPixelFormats[] = {
    {"BLACK1", 0},      {"BLACK2", 4},       {"BLACK4", 7},      {"GRAY8", 10},
    {"GRAY8INV", 11},   {"GRAY8PO8", 12},    {"RGB24", 20},      {"BGR24", 21},
    {"BGRO32", 22},     {"BGRA32", 23},      {"RGBO32", 24},     {"RGBA32", 25},
    {"ORGB32", 26},     {"ARGB32", 27},      {"OBGR32", 28},     {"ABGR32", 29},
    {"CMYK32", 30},     {"KCMY32", 31},      {"CMYK32PO8", 34},  {"KCMY1X4", 40},
    {"KCMY2X4", 44},    {"KCMY4X4", 47},     {"KCMY8X4", 60},    {"KCMY8X4pO8", 70},
    {"GRAY8PE8", 80},   {"GRAYE16", 81},     {"BGRE32", 85},     {"RGBE32", 86},
    {"ERGB32", 87},     {"EBGR32", 88},      {"CMYK32PE8", 89},  {"GRAY8DIRECT", 9998},
    {"CMYK32DIRECT", 9999},
};

// Some names are aliases: AMERICAN and SAPPHIRE both give 17. A number therefore cannot always be
// turned back into one name.
constexpr OptionValue kRgbColor[] = {
    {"STANDARD", 0},  {"VIVID", 1},     {"DEVICE", 2},     {"CORP", 3},
    {"AMERICAN", 17}, {"SAPPHIRE", 17}, {"EUROPEAN", 18},  {"EMERALD", 18},
    {"ORIENTAL", 19}, {"AQUAMARINE", 19}, {"DOTCODE", 126}, {"USER", 127},
};

// The only list with negative codes, so a negative number here is a real setting and cannot serve
// as a "not found" mark.
constexpr OptionValue kQuality[] = {
    {"DRAFT2", -2}, {"DRAFT", -1}, {"NORMAL", 0}, {"BEST", 1}, {"BEST2", 2}};

// NORMAL is 1 here but 0 in the quality list. No paper has code 0, which keeps the default
// distinct from every named type.
constexpr OptionValue kPaperType[] = {
    {"NORMAL", 1},      {"BOND", 2},      {"OHP", 3},        {"CARD", 4},
    {"LABEL", 5},       {"PREPRINTED", 6}, {"COLOR", 7},     {"ENVELOPE", 8},
    {"RECYCLED", 9},    {"THICK", 10},    {"THIN", 11},      {"LETTERHEAD", 12},
    {"SPECIAL", 13},    {"COTTON", 14},   {"ARCHIVE", 15},   {"CHECK", 16},
    {"3MDECAL", 17},    {"PREPUNCHED", 18}, {"PHOTO120", 47}, {"PHOTO160", 48},
    {"PHOTO180", 49},   {"PHOTO220", 50},
};

constexpr OptionValue kEpEnv[] = {{"NN", 0}, {"LL", 1}, {"HH", 2}};
constexpr OptionValue kDuplex[] = {{"SIMPLEX", 0}, {"DUPLEX", 1}};
// OFF is 1 in this list, not 0 as in kOffOn, so the default of 0 differs from an explicit OFF.
constexpr OptionValue kDarkenText[] = {{"OFF", 1}, {"NORMAL", 2}, {"HIGH", 3}};
constexpr OptionValue kHalftoneLpi[] = {
    {"DEFAULT", 0}, {"NORMAL", 1}, {"ENHANCED", 2}, {"DETAILED", 3}};
constexpr OptionValue kConversionMode[] = {
    {"PRINT", 0}, {"PREVIEW", 1}, {"PSEMUL", 2}, {"PCLEMUL", 3}};

// The rows are not sorted by code (31 stands before 30), which rules out a binary search by value.
constexpr OptionValue kResolution[] = {
    {"6X6X1", 20},   {"6X6X2", 21},   {"6X6X4", 22},    {"12X6X1", 31},  {"12X12X1", 30},
    {"12X6X2", 35},  {"12X6X4", 36},  {"12X6X2L", 37},  {"12X12X2", 38}, {"12X12X4", 39},
};

constexpr OptionValue kTrapping[] = {
    {"OFF", 0}, {"MINIMUM", 1}, {"MEDIUM", 2}, {"MAXIMUM", 3}};
constexpr OptionValue kEdgeEnhance[] = {{"OFF", 0}, {"NORMAL", 1}, {"MAXIMUM", 2}};

constexpr OptionValue kEmulation[] = {
    {"NONE", 0},                {"PCL6", 2},              {"PCL5e", 3},
    {"PCL3GUI", 4},             {"PCL6DRAW", 6},          {"PCL6WHITESKIP", 7},
    {"PHOTOS", 5},              {"TOV_OLDTIFF", 100},     {"TOV_OLDSCANTIFF", 105},
    {"TOV_SCANTIFF", 110},      {"G0_SCANTIFF", 130},     {"G1_FBBLZW", 140},
    {"G1_SCANTIFF", 141},       {"G2_FBBLZW", 150},       {"G2_TREMBIL", 151},
    {"G3_FBBLZW", 160},         {"G3_SCANTIFF", 161},     {"G3_JBIG", 162},
    {"G3_UNCOMPRESS", 163},     {"G3_FBBLZW_COVERAGE", 164}, {"H1_FBBLZW", 200},
    {"H2_JBIG_FULL", 201},      {"J5_JBIG", 202},         {"J5_JBIG_MBITS", 203},
    {"J5_JBIG_COVERAGE", 204},  {"J7_OSPRA", 300},        {"H4_UNCOMPRESSED", 904},
    {"H6_GLANTOR", 230},        {"RAW", 1000},            {"RAW_BITMAP", 1001},
};

constexpr OptionValue kDocType[] = {
    {"STANDARD", 0}, {"PHOTO", 1}, {"BUSINESS", 2}, {"CAD", 3}, {"WEBPAGE", 4}};
// Each E code is the L code of the same digit plus 128: E1 is 128 + 1 = 129.
constexpr OptionValue kSaveType[] = {
    {"L0", 0}, {"L1", 1}, {"L2", 2}, {"E0", 128}, {"E1", 129}, {"E2", 130}};
constexpr OptionValue kRgbIp[] = {
    {"OFF", 0}, {"SHARPEN", 1}, {"SMOOTHING", 2}, {"IBCE", 3}};

// The array size must match the number of rows. An extra row does not compile, but a missing one
// leaves a record with a null key, which the comparison in FindOptionRecord must not meet. The
// first four records have no numeric twin, so users of numberKey have to test it for null.
constexpr std::array<OptionRecord, 26> kOptionTable = {{
    {"ID_GRAYSCALEENHANCEMENT", kOffOn, nullptr, 0},
    {"ID_UCSSERVICE", kUcsService, nullptr, 0},
    {"ID_EXTTABLE", kExtTable, nullptr, 0},
    {"ID_FINEEDGE", kOffOn, nullptr, 0},
    {"ID_INPUTFORMAT", kPixelFormats, "N_INPUTFORMAT", 0},
    {"ID_OUTPUTFORMAT", kPixelFormats, "N_OUTPUTFORMAT", 0},
    {"ID_RGBCOLOR", kRgbColor, "N_RGBCOLOR", 0},
    {"ID_QUALITY", kQuality, "N_QUALITY", 0},
    {"ID_PAPERTYPE", kPaperType, "N_PAPERTYPE", 0},
    {"ID_EPENV", kEpEnv, "N_EPENV", 0},
    {"ID_DUPLEX", kDuplex, "N_DUPLEX", 0},
    {"ID_CURLMODE", kOffOn, "N_CURLMODE", 0},
    {"ID_DARKENTEXT", kDarkenText, "N_DARKENTEXT", 0},
    {"ID_HALFTONELPI", kHalftoneLpi, "N_HALFTONELPI", 0},
    {"ID_CONVERSIONMODE", kConversionMode, "N_CONVERSIONMODE", 0},
    {"ID_RESOLUTION", kResolution, "N_RESOLUTION", 0},
    {"ID_SAVEMODE", kOffOn, "N_SAVEMODE", 0},
    {"ID_PSEUDOMODE", kOffOn, "N_PSEUDOMODE", 0},
    {"ID_TRAPPING", kTrapping, "N_TRAPPING", 0},
    {"ID_EDGEENHANCE", kEdgeEnhance, "N_EDGEENHANCE", 0},
    {"ID_PATTERNOPT", kOffOn, "N_PATTERNOPT", 0},
    {"ID_EMULID", kEmulation, "N_EMULID", 0},
    {"ID_DOCTYPE", kDocType, "N_DOCTYPE", 0},
    {"ID_SIMD", kOffOn, "N_SIMD", 0},
    {"ID_SAVETYPE", kSaveType, "N_SAVETYPE", 0},
    {"ID_RGBIP", kRgbIp, "N_RGBIP", 0},
}};

}  // namespace

std::span<const OptionRecord> OptionTable() { return kOptionTable; }

// A linear scan in table order; the result points into the table itself, not to a copy.
const OptionRecord* FindOptionRecord(std::string_view key) {
    for (const OptionRecord& record : kOptionTable) {
        // Compares the full length and the case, so "ID_SAVE" finds neither ID_SAVEMODE nor
        // ID_SAVETYPE. The key needs no terminator, as its length comes from the view.
        if (key == record.key) return &record;
    }
    return nullptr;
}

}  // namespace tvra
