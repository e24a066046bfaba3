// The base of every printer-language filter: turns job, page and band events
// into bytes of its language and appends them to the driver's job buffer
// through an output callback. The print-format stage drives the filters only
// through the virtual operations below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tvra {

struct PageRecord;

// Output callback of a filter: (context, bytes, length).
using FilterOutputProc = void (*)(void* context, const uint8_t* data, int32_t length);

// What a filter's job start receives. Absent blocks have data null and size 0.
struct JobHeaderInfo {
    const uint8_t* pjlBlock1 = nullptr;
    int32_t pjlBlock1Size = 0;
    const uint8_t* pjlBlock2 = nullptr;
    int32_t pjlBlock2Size = 0;
    const uint8_t* comments = nullptr;  // the job comment lines
    int32_t commentsLength = 0;
    int32_t paperType = 0;
    int32_t tonerSave = 0;
    int32_t density = 0;
};

// One band as a filter's WriteBand receives it. Plane p starts at
// data + p x (planeGap + rowBytes x lines); the band's buffer holds dataSize
// bytes from data.
struct BandBlock {
    uint8_t* data = nullptr;
    int32_t reserved1 = 0;
    int32_t width = 0;
    int32_t lines = 0;
    int32_t rowBytes = 0;        // at least (width x bitsPerPixel + 7) / 8
    int32_t bitsPerPixel = 1;    // of one plane
    int32_t bandNumber = 0;      // within the page, from 0
    int32_t planeGap = 0;
    int32_t format = 0;
    int32_t planes = 0;
    uint8_t planeMask = 0;       // OR of the band's line tags; 7 without tags
    int32_t reserved11 = 0;
    int32_t firstDeviceLine = 0; // the band's first line within the page
    uint8_t bandBytes[4] = {};   // four per-band bytes of one emulation
    int32_t contentHint = 0;
    size_t dataSize = 0;

    // The bytes of plane p, cut to the band's buffer (empty when the plane
    // starts beyond it).
    std::span<const uint8_t> Plane(int32_t p) const;
    int64_t PlaneBytes() const { return int64_t{rowBytes} * lines; }
};

// All fields 0, one bit per pixel.
void ResetBandBlock(BandBlock& block);

// Fits a numbered band to the page's band area of `areaLines` lines, band n
// starting at line n x the page's band height (a page of one band: band 0
// only). False, and the band not to be written, when it starts before the
// area or at or past its end; a band that crosses the end keeps the lines
// inside the area (its planes stay where they are).
bool FitBandToArea(const PageRecord& page, int64_t areaLines, BandBlock& block);

class FilterAbstract {
public:
    FilterAbstract() = default;
    virtual ~FilterAbstract() = default;
    FilterAbstract(const FilterAbstract&) = delete;
    FilterAbstract& operator=(const FilterAbstract&) = delete;

    virtual bool Reserved1(int32_t) { return false; }
    // Writes the page's band geometry: banded flag, band height and bytes
    // per line of one plane; may adjust other words.
    virtual void GetBandGeometry(PageRecord* page) = 0;
    virtual bool StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo* info) = 0;
    virtual bool EndJob(PageRecord* page) = 0;
    virtual bool StartPage(PageRecord* page) = 0;
    virtual bool EndPage(PageRecord* page) = 0;
    virtual bool Reserved7(int32_t) { return true; }
    virtual bool Reserved8(int32_t) { return true; }
    virtual bool WriteBand(PageRecord* page, BandBlock* block) = 0;
    virtual bool WriteOverlay(const uint8_t*, int32_t) { return false; }
    virtual void GetCoverage(int32_t, int32_t*, int32_t*, int32_t*) {}
    virtual void AddCoverage(int32_t, int32_t, int32_t, int32_t) {}
    virtual void FinishCoverage(int32_t, PageRecord*, int32_t) {}
    virtual int32_t GetCoveredLines(PageRecord*) { return 0; }
    virtual int32_t GetPageOverheadBytes() { return 0; }
    virtual int32_t GetPageDataBytes() { return 0; }
    virtual int32_t GetPageTotalBytes() { return 0; }
    virtual void SetPageOverheadBytes(int32_t) {}
    virtual void SetPageDataBytes(int32_t) {}
    virtual void SetPageTotalBytes(int32_t) {}
    virtual void AttachPageContext(PageRecord*) {}
    // Lines of the page that its bands may fill: the band area. A printer
    // trusts the band count its page start declares, so no filter writes a
    // band beyond these lines.
    virtual int64_t BandAreaLines(const PageRecord& page) const;

    // Set by the print-format stage: the callback and its first argument.
    void SetOutput(FilterOutputProc output, void* context) {
        output_ = output;
        outputContext_ = context;
    }
    // Starts a command: output goes to the start of data (capacity bytes)
    // and the byte counter and failure mark are cleared.
    void BeginCommand(uint8_t* data, int32_t capacity);
    int32_t BytesWritten() const { return bytesWritten_; }
    // Appends through the installed output callback, as the filter's own
    // output does (the document writers' callback).
    void Forward(const uint8_t* data, int32_t length) {
        if (length > 0) Write(data, static_cast<size_t>(length));
    }
    // The command lost output: the buffer was too small or an allocation or
    // an encoder failed. The command then reports failure.
    bool Failed() const { return failed_; }

    // The callback the print-format stage installs, with the filter as
    // context: appends to the command's buffer. Output that does not fit is
    // dropped whole and marks the command failed.
    static void AppendToOutput(void* context, const uint8_t* data, int32_t length);

protected:
    // Hands bytes to the output callback; nothing while none is installed.
    void Write(const void* data, size_t length);
    void Write(std::span<const uint8_t> bytes) { Write(bytes.data(), bytes.size()); }
    void ReportFailure() { failed_ = true; }

private:
    int32_t reserved_ = 0;
    FilterOutputProc output_ = nullptr;
    void* outputContext_ = nullptr;
    int32_t bytesWritten_ = 0;
    uint8_t* outputData_ = nullptr;
    int32_t outputCapacity_ = 0;
    bool failed_ = false;
};

}  // namespace tvra
