// Jobs the stream oracle found malformed, kept as they were found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/oracle/stream_oracle.h"
#include "tvra.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

class Job {
public:
    Job(int32_t emulation, const std::string& conversion, int32_t in, int32_t out) : in_(in), out_(out) {
        const std::string creation = "N_EMULID=" + std::to_string(emulation);
        handle_ = TVRA_CreateHandle(creation.c_str(), &info_);
        set_ = handle_ != nullptr && TVRA_InitializeConversion(handle_, conversion.c_str(), &conversion_) == 1;
    }
    ~Job() {
        if (handle_ != nullptr) TVRA_ReleaseHandle(handle_);
    }
    bool set() const { return set_; }
    const Bytes& stream() const { return stream_; }

    int32_t Command(int32_t command, void* record, BandDescriptor* band = nullptr, int32_t capacity = 1 << 20) {
        BandDescriptor a{};
        BandDescriptor& use = band != nullptr ? *band : a;
        use.format = in_;
        use.outputCommand = command;
        use.commandFlag = 1;
        use.commandRecord = record;
        Bytes data(static_cast<size_t>(capacity));
        JobOutputBuffer b{out_, capacity, 0, data.data()};
        const int32_t result = TVRA_Process(handle_, TVRA_MODE_OUTPUT_COMMAND, &use, &b);
        if (result == 1) stream_.insert(stream_.end(), data.begin(), data.begin() + b.length);
        return result;
    }

private:
    HandleInfo info_{};
    ConversionInfo conversion_{};
    void* handle_ = nullptr;
    bool set_ = false;
    int32_t in_;
    int32_t out_;
    Bytes stream_;
};

// CMYK with an object plane to 1-bit black has no halftoning kernel: the
// driver's band reached the ORBX filter as it was and went out as a 1-bit
// band record whose payload held the CMYK bytes. A conversion like this is
// refused at set-up or its bands are refused one by one.
TEST(OracleFindingsTest, BandsNotInThePagesFormatAreRefused) {
    Job job(150, "ID_INPUTFORMAT=CMYK32PE8,ID_OUTPUTFORMAT=BLACK1,N_XRES=600,N_YRES=600", 89, 0);
    if (!job.set()) return;  // refused at set-up
    JobRecord record{};
    ASSERT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record), 1);
    PageSetup setup{};
    setup.paperCode = 9;
    setup.xResolution = setup.yResolution = 600;
    BandDescriptor told{};
    ASSERT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told), 1);
    Bytes data(static_cast<size_t>(told.bufferSize));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    BandDescriptor band = told;
    band.data = data.data();
    band.filterIndex = 0;
    band.side = nullptr;
    EXPECT_EQ(job.Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &band), 0);
    EndPageRecord end{};
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end), 1);
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr), 1);
    const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(150, job.stream());
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
}

// An output format the library has no layout for was accepted, and its
// pages were written with 0 bits per pixel.
TEST(OracleFindingsTest, FormatsWithoutALayoutStartNoJob) {
    Job job(160, "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=5,N_XRES=600,N_YRES=600", 30, 5);
    if (!job.set()) return;  // refused at set-up
    JobRecord record{};
    EXPECT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record), 0);
    EXPECT_TRUE(job.stream().empty());
}

// Runs `pages` custom pages of 200 x 400 dots at 300 dpi with `filters`
// filters; each page gets bands 0 to `bands` - 1 and then `extra` more band
// 0s, spread over the filters in turn.
Bytes RunPages(Job& job, int32_t filters, int32_t pages, int32_t bands, int32_t extra) {
    JobRecord record{};
    record.filterCount = filters;
    EXPECT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record), 1);
    int32_t sent = 0;
    for (int32_t p = 0; p < pages; ++p) {
        PageSetup setup{};
        setup.paperCode = 256;
        setup.pageWidth = 200;
        setup.pageHeight = 400;
        setup.xResolution = setup.yResolution = 300;
        BandDescriptor told{};
        EXPECT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told), 1);
        for (int32_t n = 0; n < bands + extra; ++n) {
            Bytes data(static_cast<size_t>(told.bufferSize));
            for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 3 + n);
            BandDescriptor band = told;
            band.data = data.data();
            band.filterIndex = sent++ % filters;
            band.side = reinterpret_cast<void*>(static_cast<intptr_t>(n < bands ? n : 0));
            band.firstLine = (n < bands ? n : 0) * told.lines;
            EXPECT_EQ(job.Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &band), 1);
        }
        EndPageRecord end{};
        EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end), 1);
    }
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr), 1);
    return job.stream();
}

// A PWG page whose bands came through two filters held the lines of both,
// but only the first filter's were counted: the end of the page added white
// lines past the header's height, and libcups read the rest as garbage.
TEST(OracleFindingsTest, PwgPagesSharedByFiltersHoldTheirHeight) {
    Job job(30, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8,N_XRES=300,N_YRES=300", 10, 10);
    ASSERT_TRUE(job.set());
    // 400 - 2 x 50 = 300 printable lines: three bands of 128.
    const Bytes stream = RunPages(job, 2, 2, 3, 0);
    const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(30, stream);
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
}

// A bitmap page that got a band more than its header declares ran into the
// next page's header; the rows past the declared height are left out.
TEST(OracleFindingsTest, BitmapPagesKeepTheHeadersHeight) {
    for (const int32_t filters : {1, 2}) {
        Job job(1001, "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=RGB24,N_XRES=300,N_YRES=300", 20, 20);
        ASSERT_TRUE(job.set());
        const Bytes stream = RunPages(job, filters, 2, 3, 2);
        const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(1001, stream);
        EXPECT_TRUE(verdict.wellFormed) << filters << " filters: " << verdict.reason;
    }
}

// A page whose band area has no lines (a driver's geometry of height 0, a
// custom paper no taller than its margins) was started and written with a
// header of 0 lines, which no reader takes.
TEST(OracleFindingsTest, PagesWithoutABandAreaDoNotStart) {
    struct Case {
        int32_t emulation;
        const char* conversion;
        int32_t format;
        bool driverGeometry;
    };
    const Case cases[] = {
        {1001, "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=RGB24,N_XRES=300,N_YRES=300", 20, true},
        {30, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8,N_XRES=300,N_YRES=300", 10, false},
        {160, "ID_INPUTFORMAT=BLACK1,ID_OUTPUTFORMAT=BLACK1,N_XRES=300,N_YRES=300", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emulation);
        Job job(c.emulation, c.conversion, c.format, c.format);
        ASSERT_TRUE(job.set());
        JobRecord record{};
        ASSERT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record), 1);
        PageGeometry geometry{};
        geometry.bandAreaWidth = geometry.printableWidth = 100;
        PageSetup setup{};
        setup.xResolution = setup.yResolution = 300;
        setup.paperCode = 256;
        setup.pageWidth = 400;
        setup.pageHeight = 100;  // the two margins of 50 dots
        if (c.driverGeometry) setup.geometry = &geometry;
        BandDescriptor told{};
        EXPECT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told), 0);
        EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr), 1);
        const testing::StreamVerdict verdict =
            testing::StreamOracle::Instance().Check(c.emulation, job.stream());
        EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
    }
}

}  // namespace
}  // namespace tvra
