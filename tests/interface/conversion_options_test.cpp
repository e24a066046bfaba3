/*
 * Checks how a conversion string becomes a block of numeric options. Each text goes through a
 * string decoder into ParseConversionOptions, and the tests compare the resulting fields. Beyond
 * keys read directly, they cover values worked out from others: the resolution code and its class,
 * the dpi pair, and the planes and bits of the output format. The remaining tests cover comparing
 * two blocks and passing null arguments.
 */
#include "interface/conversion_options.h"

#include <gtest/gtest.h>

#include <string>

#include "interface/string_decoder.h"

namespace tvra {
namespace {

ConversionOptions Parse(const std::string& text) {
    CStringDecoder decoder;
    decoder.Load(text.c_str());
    ConversionOptions options;
    options.brightness = -1;  // the block is rebuilt from zero
    options.tableUsage.count = 3;
    // Parsing must succeed for every text given here, so an unknown format or an unsupported
    // resolution shows up as zeros in the fields and not as a failed parse.
    EXPECT_EQ(ParseConversionOptions(&decoder, &options), 1);
    return options;
}

TEST(ConversionOptionsTest, EmptyStringGivesTheDefaults) {
    const ConversionOptions o = Parse("");
    EXPECT_EQ(o.inputFormat, 0);
    EXPECT_EQ(o.outputFormat, 0);
    EXPECT_EQ(o.sourceHeight, 0);
    for (int32_t tone : {o.brightness, o.contrast, o.saturation, o.rcBalance, o.gmBalance,
                         o.byBalance}) {
        EXPECT_EQ(tone, 50);
    }
    // These are the values of 600 x 600 dpi at one bit, the same as when 6X6X1 is given.
    EXPECT_EQ(o.resolution, 20);
    EXPECT_EQ(o.resolutionClass, 1);
    EXPECT_EQ(o.xDpi, 600);
    EXPECT_EQ(o.yDpi, 600);
    EXPECT_EQ(o.outputPlanes, 1);
    EXPECT_EQ(o.outputBitsPerPixel, 1);
    EXPECT_EQ(o.tableUsage.count, 0);
    EXPECT_EQ(o.externalTable, nullptr);
}

TEST(ConversionOptionsTest, ReadsEveryKey) {
    // The tone values all differ, so two swapped fields would show. Brightness is given as 0 to
    // prove that an explicit zero is kept and not replaced by the default of 50.
    const ConversionOptions o = Parse(
        "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4,N_SOURCEHEIGHT=6600,"
        "ID_CONVERSIONMODE=PREVIEW,ID_RGBCOLOR=VIVID,ID_QUALITY=BEST,ID_PAPERTYPE=THICK,"
        "ID_EPENV=HH,ID_DUPLEX=DUPLEX,ID_CURLMODE=ON,ID_DARKENTEXT=HIGH,ID_HALFTONELPI=DETAILED,"
        "ID_SAVEMODE=ON,ID_DOCTYPE=CAD,N_RENDERLINE=7,N_BRIGHTNESS=0,N_CONTRAST=51,"
        "N_SATURATION=52,N_RCBALANCE=53,N_GMBALANCE=54,N_BYBALANCE=55,N_TONERSAVE=2,"
        "N_BLACKOPT=3,ID_RESOLUTION=12X12X1");
    EXPECT_EQ(o.inputFormat, 20);
    EXPECT_EQ(o.outputFormat, 40);
    EXPECT_EQ(o.sourceHeight, 6600);
    EXPECT_EQ(o.conversionMode, 1);
    EXPECT_EQ(o.rgbColor, 1);
    EXPECT_EQ(o.quality, 1);
    EXPECT_EQ(o.paperType, 10);
    EXPECT_EQ(o.epEnv, 2);
    EXPECT_EQ(o.duplex, 1);
    EXPECT_EQ(o.curlMode, 1);
    EXPECT_EQ(o.darkenText, 3);
    EXPECT_EQ(o.halftoneLpi, 3);
    EXPECT_EQ(o.saveMode, 1);
    EXPECT_EQ(o.docType, 3);
    EXPECT_EQ(o.renderLine, 7);
    EXPECT_EQ(o.brightness, 0);
    EXPECT_EQ(o.contrast, 51);
    EXPECT_EQ(o.saturation, 52);
    EXPECT_EQ(o.rcBalance, 53);
    EXPECT_EQ(o.gmBalance, 54);
    EXPECT_EQ(o.byBalance, 55);
    EXPECT_EQ(o.tonerSave, 2);
    EXPECT_EQ(o.blackOpt, 3);
    // 12X12X1 gives code 30, and the class and both dpi values follow from that code.
    EXPECT_EQ(o.resolution, 30);
    EXPECT_EQ(o.resolutionClass, 2);
    EXPECT_EQ(o.xDpi, 1200);
    EXPECT_EQ(o.yDpi, 1200);
    EXPECT_EQ(o.outputPlanes, 4);
    EXPECT_EQ(o.outputBitsPerPixel, 1);
}

TEST(ConversionOptionsTest, ResolutionIsDerivedFromDeviceResolution) {
    struct Case {
        const char* text;
        int32_t resolution;
        int32_t resolutionClass;
        int32_t xDpi;
        int32_t yDpi;
    };
    // The code depends on both dpi values and on the bits per plane. At 600 x 600, one, two and
    // four bits give 20, 21 and 22; at 1200 x 600, one and two bits give 31 and 35. A missing dpi
    // counts as 600, so N_XRES=300 alone means 300 x 600, which has no code: code and class become
    // 0 and the dpi falls back to 600 x 600. A source resolution changes the class only, and only
    // when both of its values match a known pair: 300 x 600 leaves class 1 as it was.
    const Case cases[] = {
        {"ID_OUTPUTFORMAT=BLACK2", 21, 1, 600, 600},
        {"ID_OUTPUTFORMAT=KCMY2X4", 21, 1, 600, 600},
        {"ID_OUTPUTFORMAT=BLACK4", 22, 1, 600, 600},
        {"ID_OUTPUTFORMAT=KCMY4X4", 22, 1, 600, 600},
        {"ID_OUTPUTFORMAT=KCMY1X4", 20, 1, 600, 600},
        {"N_XRES=1200,ID_OUTPUTFORMAT=KCMY2X4", 35, 0, 1200, 600},
        {"N_XRES=1200,ID_OUTPUTFORMAT=KCMY2X4,ID_PSEUDOMODE=ON", 37, 2, 1200, 600},
        {"N_XRES=1200,ID_OUTPUTFORMAT=BLACK2,ID_PSEUDOMODE=2", 0, 0, 600, 600},
        {"N_XRES=1200,ID_OUTPUTFORMAT=KCMY1X4", 31, 1, 1200, 600},
        {"N_XRES=1200,N_YRES=1200,ID_OUTPUTFORMAT=BLACK2", 38, 2, 1200, 1200},
        {"N_XRES=1200,N_YRES=1200", 30, 2, 1200, 1200},
        {"N_XRES=300,N_YRES=300,ID_OUTPUTFORMAT=KCMY2X4", 10, 3, 300, 300},
        {"N_XRES=300", 0, 0, 600, 600},
        {"N_YRES=1200", 0, 0, 600, 600},
        // A given resolution is not derived; the source resolution can set the class.
        {"ID_RESOLUTION=12X6X2", 35, 0, 1200, 600},
        {"ID_RESOLUTION=12X6X2,N_SRCXR=600,N_SRCYR=600", 35, 1, 1200, 600},
        {"ID_RESOLUTION=6X6X1,N_SRCXR=1200,N_SRCYR=1200", 20, 2, 600, 600},
        {"ID_RESOLUTION=6X6X1,N_SRCXR=300,N_SRCYR=300", 20, 3, 600, 600},
        {"ID_RESOLUTION=6X6X1,N_SRCXR=300,N_SRCYR=600", 20, 1, 600, 600},
        {"N_RESOLUTION=10", 10, 3, 300, 300},
        {"ID_RESOLUTION=12X6X4", 36, 0, 600, 600},
        {"ID_RESOLUTION=12X12X4", 39, 0, 600, 600},
        {"ID_RESOLUTION=6X6X4", 22, 1, 600, 600},
    };
    for (const Case& c : cases) {
        const ConversionOptions o = Parse(c.text);
        EXPECT_EQ(o.resolution, c.resolution) << c.text;
        EXPECT_EQ(o.resolutionClass, c.resolutionClass) << c.text;
        EXPECT_EQ(o.xDpi, c.xDpi) << c.text;
        EXPECT_EQ(o.yDpi, c.yDpi) << c.text;
    }
}

TEST(ConversionOptionsTest, OutputGeometryOfDirectAndUnknownFormats) {
    struct Case {
        const char* text;
        int32_t planes;
        int32_t bits;
    };
    // Bits are counted per plane, so KCMY4X4 is 4 planes of 4 bits, while CMYK32DIRECT is one
    // plane of 32. Format numbers that are not known give 0 for both.
    const Case cases[] = {
        {"ID_OUTPUTFORMAT=CMYK32DIRECT", 1, 32},
        {"ID_OUTPUTFORMAT=GRAY8DIRECT", 1, 8},
        {"N_OUTPUTFORMAT=10000", 0, 0},
        {"N_OUTPUTFORMAT=5", 0, 0},
        {"ID_OUTPUTFORMAT=KCMY4X4", 4, 4},
        {"ID_OUTPUTFORMAT=CMYK32PE8", 2, 32},
    };
    for (const Case& c : cases) {
        const ConversionOptions o = Parse(c.text);
        EXPECT_EQ(o.outputPlanes, c.planes) << c.text;
        EXPECT_EQ(o.outputBitsPerPixel, c.bits) << c.text;
    }
}

TEST(ConversionOptionsTest, SameConversionIgnoresTheRunTimePart) {
    ConversionOptions a = Parse("ID_QUALITY=BEST");
    ConversionOptions b = a;
    // The table usage and job info are left out of SameConversion but still count for operator==,
    // so the two comparisons disagree here. A changed quality makes both report a difference.
    b.tableUsage.entries[0] = 5;
    b.tableUsage.count = 1;
    b.jobInfo[1] = 2;
    EXPECT_TRUE(a.SameConversion(b));
    EXPECT_FALSE(a == b);
    b.quality = 2;
    EXPECT_FALSE(a.SameConversion(b));
}

TEST(ConversionOptionsTest, NullArgumentsWriteNothing) {
    CStringDecoder decoder;
    decoder.Load("");
    ConversionOptions options;
    // A value that parsing would overwrite, so finding it again shows that the block was not reset
    // before the null check.
    options.quality = 9;
    EXPECT_EQ(ParseConversionOptions(nullptr, &options), 0);
    EXPECT_EQ(options.quality, 9);
    EXPECT_EQ(ParseConversionOptions(&decoder, nullptr), 0);
}

}  // namespace
}  // namespace tvra
