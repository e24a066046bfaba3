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

}  // namespace
}  // namespace tvra
