// The oracle must refuse what a printer would: hand-made streams of each
// language, sound and broken in one place each.
#include "output/oracle/stream_oracle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tvra::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low `bytes` bytes of `value`. For 200 in two bytes the big-endian shifts are 8 then
// 0, giving 00 C8; with `big` false they are 0 then 8, giving C8 00.
void Put(Bytes& out, uint32_t value, int bytes, bool big = true) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (big ? bytes - 1 - i : i);
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void Put(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// ORBX of emulation 163 (generation 3, plain records, uncompressed bands): a
// custom paper whose record states 200 lines at 300 dpi, so at 600 dpi a
// band area of 400 - 200 = 200 lines in two bands of 128 lines.
class OrbxStream {
public:
    // Kept apart from the other steps so that a test can leave it out and get a stream without its
    // opening exit sequence.
    OrbxStream& Start() {
        Put(bytes_, std::string("\x1b%-12345X@PJL ENTER LANGUAGE = ORBX\r\n"));
        return *this;
    }
    OrbxStream& Page() {
        // The 200 lines of the paper stand big-endian in bytes 7 and 8. The band cases below
        // depend on them: another value here moves the limit of 200 lines that they test.
        const uint8_t record[17] = {0x00, 6, 0, 1, 21, 0, 40, 0, 200, 1, 0, 0, 0, 0, 3, 1, 6};
        bytes_.insert(bytes_.end(), record, record + 17);
        return *this;
    }
    // A band of `lines` lines of 8 pixels (one byte each) holding `fill`.
    OrbxStream& Band(int32_t number, int32_t lines, uint8_t fill = 0x5A, int32_t sumError = 0) {
        // The head takes 11 bytes: tag, number, width, lines, one more byte and the length. With
        // 128 lines the whole record is 11 + 128 + 4 = 143 bytes.
        Put(bytes_, 0x0C, 1);
        Put(bytes_, static_cast<uint32_t>(number), 1);
        Put(bytes_, 8, 2);
        Put(bytes_, static_cast<uint32_t>(lines), 2);
        Put(bytes_, 10, 1);
        // The length counts the payload and the four bytes of the sum behind it, so 128 lines give
        // 132.
        Put(bytes_, static_cast<uint32_t>(lines + 4), 4);
        bytes_.insert(bytes_.end(), static_cast<size_t>(lines), fill);
        // Each line is one byte, so the sum is lines times fill: 8 lines of 0x5A give 8 * 90 =
        // 720. A `sumError` of 1 writes 721 and leaves the rest of the record intact.
        Put(bytes_, static_cast<uint32_t>(lines * fill + sumError), 4);
        return *this;
    }
    OrbxStream& EndPage() {
        Put(bytes_, 0x01, 1);
        Put(bytes_, 1, 2);
        return *this;
    }
    // Closes the job but not an open page, so a test can leave EndPage out and still have a
    // complete job end.
    OrbxStream& End() {
        Put(bytes_, 0x09, 1);
        Put(bytes_, std::string("\x1b%-12345X"));
        return *this;
    }
    Bytes bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// One plane with rows of one byte, the same shape as OrbxStream::Band writes, so equal number,
// lines and fill describe the same band.
SentBand Sent(int32_t page, int32_t number, int32_t lines, uint8_t fill) {
    return SentBand{page, number, lines, 1, {Bytes(static_cast<size_t>(lines), fill)}};
}

// `reason` need only be a part of the verdict's text. It proves that the reader refused the stream
// for the intended fault and not for another one, which also ties these tests to the wording of
// the messages.
void ExpectMalformed(int32_t emulation, const Bytes& stream, const std::string& reason,
                     const JobExpectation* expected = nullptr) {
    const StreamVerdict verdict = StreamOracle::Instance().Check(emulation, stream, expected);
    EXPECT_FALSE(verdict.wellFormed) << "expected: " << reason;
    EXPECT_NE(verdict.reason.find(reason), std::string::npos) << verdict.reason;
}

TEST(StreamOracleTest, OrbxSoundJobAndItsBands) {
    // 128 + 72 lines fill the band area of 200 exactly, so the last band is shorter than the band
    // height and must still be accepted.
    const Bytes stream = OrbxStream().Start().Page().Band(0, 128).Band(1, 72, 0x11).EndPage().End().bytes();
    const StreamVerdict verdict = StreamOracle::Instance().Check(163, stream);
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
    JobExpectation sent{{Sent(0, 0, 128, 0x5A), Sent(0, 1, 72, 0x11)}};
    EXPECT_TRUE(StreamOracle::Instance().Check(163, stream, &sent).wellFormed);
    // A blank plane writes no record.
    const Bytes withBlank = OrbxStream().Start().Page().Band(1, 72, 0x11).EndPage().End().bytes();
    // Band 0 was sent as 128 bytes of 0xFF and the stream starts at band 1. The reader has to pass
    // over the blank band instead of pairing it with the first record.
    JobExpectation blankFirst{{Sent(0, 0, 128, 0xFF), Sent(0, 1, 72, 0x11)}};
    EXPECT_TRUE(StreamOracle::Instance().Check(163, withBlank, &blankFirst).wellFormed);
}

TEST(StreamOracleTest, OrbxBrokenStreams) {
    struct Case {
        const char* label;
        Bytes stream;
        const char* reason;
    };
    // Cut at byte 80 for the short record: 37 bytes of job start, 17 of page and 11 of band head
    // make 65, so the cut falls 15 bytes into the 128 of the payload.
    const Bytes sound = OrbxStream().Start().Page().Band(0, 128).EndPage().End().bytes();
    const Case cases[] = {
        {"band past the count", OrbxStream().Start().Page().Band(2, 16).EndPage().End().bytes(),
         "band 2 past the page's 2 bands"},
        {"last band too tall", OrbxStream().Start().Page().Band(1, 128).EndPage().End().bytes(),
         "band 1 of 128 lines past the band area of 200 lines"},
        {"end of page without a page", OrbxStream().Start().EndPage().End().bytes(),
         "record outside a page"},
        {"band without a page", OrbxStream().Start().Band(0, 8).End().bytes(), "record outside a page"},
        {"band after the page ended",
         OrbxStream().Start().Page().EndPage().Band(0, 8).End().bytes(), "record outside a page"},
        {"band taller than the band height",
         OrbxStream().Start().Page().Band(0, 129).EndPage().End().bytes(), "129 lines in bands of 128"},
        {"wrong byte sum", OrbxStream().Start().Page().Band(0, 8, 0x5A, 1).EndPage().End().bytes(),
         "byte sum"},
        {"short record", Bytes(sound.begin(), sound.begin() + 80), "truncated"},
        {"page not closed", OrbxStream().Start().Page().Band(0, 8).End().bytes(), "not ended"},
        {"job not closed", OrbxStream().Start().Page().Band(0, 8).EndPage().bytes(), "truncated record"},
        {"no job start", OrbxStream().Page().Band(0, 8).EndPage().End().bytes(), "no universal exit"},
    };
    for (const Case& c : cases) {
        // The expectations sit in ExpectMalformed, so a failure would report the same place for
        // each case; the label tells which one it was.
        SCOPED_TRACE(c.label);
        ExpectMalformed(163, c.stream, c.reason);
    }
}

TEST(StreamOracleTest, OrbxBandsOtherThanSent) {
    // One sound stream is held against four expectations, so a refusal can come only from the
    // comparison with what was sent.
    const Bytes stream = OrbxStream().Start().Page().Band(0, 128).EndPage().End().bytes();
    JobExpectation otherBytes{{Sent(0, 0, 128, 0x5B)}};
    ExpectMalformed(163, stream, "other bytes", &otherBytes);
    JobExpectation otherNumber{{Sent(0, 1, 128, 0x5A)}};
    ExpectMalformed(163, stream, "not the band the driver sent", &otherNumber);
    // The second band holds 0x5A and not 0xFF, so its missing record is a fault and cannot pass as
    // a blank plane.
    JobExpectation oneMore{{Sent(0, 0, 128, 0x5A), Sent(0, 1, 72, 0x5A)}};
    ExpectMalformed(163, stream, "have no band record", &oneMore);
    // An empty expectation differs from a null one: null leaves the comparison out, while empty
    // says that nothing was sent, which makes the stream's band one too many.
    JobExpectation none;
    ExpectMalformed(163, stream, "did not send", &none);
}

// PWG raster: the sync word, then per page a header and run-length lines.
class PwgStream {
public:
    // The sync word is written once here and not in Header, so that calling Header again starts
    // another page of the same stream.
    PwgStream() { Put(bytes_, std::string("RaS2")); }
    // A gray page of `width` x `height`; `bytesPerLine` 0 means width.
    PwgStream& Header(uint32_t width, uint32_t height, uint32_t bytesPerLine = 0) {
        // Starts as zeros, so fields not set below read as 0. Offsets count from the start of the
        // header, after the sync word, and values are big-endian.
        Bytes header(1796, 0);
        auto field = [&](size_t at, uint32_t value) {
            Bytes word;
            Put(word, value, 4);
            std::copy(word.begin(), word.end(), header.begin() + static_cast<long>(at));
        };
        field(276, 300);
        field(280, 300);
        field(340, 1);
        field(372, width);
        field(376, height);
        field(384, 8);
        field(388, 8);
        // At 8 bits per pixel a line takes as many bytes as it has pixels; passing another number
        // makes the header contradict itself.
        field(392, bytesPerLine == 0 ? width : bytesPerLine);
        field(400, 18);
        field(420, 1);
        bytes_.insert(bytes_.end(), header.begin(), header.end());
        return *this;
    }
    // `repeat` + 1 lines of `width` pixels of `value`, in one run.
    PwgStream& Lines(uint8_t repeat, uint8_t width, uint8_t value) {
        // Both counts are stored less one: Lines(3, 16, 0x80) writes 03 0F 80, four lines of 16
        // pixels. `width` has to stay within 1 to 128, since a larger count byte no longer means a
        // run.
        bytes_.insert(bytes_.end(), {repeat, static_cast<uint8_t>(width - 1), value});
        return *this;
    }
    PwgStream& Raw(Bytes bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

TEST(StreamOracleTest, PwgSoundAndBrokenStreams) {
    // Two pages of different height in one stream: repeat 3 fills the 4 lines of the first, repeat
    // 1 the 2 lines of the second.
    const Bytes sound = PwgStream().Header(16, 4).Lines(3, 16, 0x80).Header(16, 2).Lines(1, 16, 0).bytes();
    const StreamVerdict verdict = StreamOracle::Instance().Check(30, sound);
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;

    struct Case {
        const char* label;
        Bytes stream;
        const char* reason;
    };
    // Repeat 2 gives 3 of the 4 lines and repeat 4 gives 5. In the short record the count byte
    // 0xF1 announces 257 - 241 = 16 literal pixels, but two follow. The two bytes after the last
    // page are taken for the start of another header.
    const Case cases[] = {
        {"too few lines", PwgStream().Header(16, 4).Lines(2, 16, 0).bytes(), "ends after 3 of 4 lines"},
        {"lines past the page", PwgStream().Header(16, 4).Lines(4, 16, 0).bytes(), "past the page's 4 lines"},
        {"pixels past the line", PwgStream().Header(16, 4).Lines(3, 17, 0).bytes(), "past the line's 16"},
        {"short record", PwgStream().Header(16, 4).Raw({3, 0xF1, 1, 2}).bytes(), "inside a pixel group"},
        {"bytes per line off", PwgStream().Header(16, 4, 17).Lines(3, 16, 0).bytes(), "bytes per line"},
        {"bytes after the last page", PwgStream().Header(16, 4).Lines(3, 16, 0).Raw({0, 0}).bytes(),
         "short header"},
        {"no sync word", Bytes(sound.begin() + 4, sound.end()), "no sync word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectMalformed(30, c.stream, c.reason);
    }
}

// A bitmap file of `width` x `lines` at 24 bits; rows padded to 4 bytes.
Bytes BitmapHeader(uint32_t width, uint32_t lines, uint32_t imageSize = 0) {
    // Rounds the row up to whole 32-bit words: two pixels are 48 bits, (48 + 31) / 32 = 2 words,
    // so 8 bytes.
    const uint32_t stride = (width * 24 + 31) / 32 * 4;
    // A size passed in is written as it is, without regard to the rows, which lets a test state a
    // wrong one.
    if (imageSize == 0) imageSize = stride * lines;
    Bytes h;
    Put(h, std::string("BM"));
    Put(h, imageSize + 54, 4, false);
    Put(h, 0, 4, false);
    Put(h, 54, 4, false);
    Put(h, 40, 4, false);
    Put(h, width, 4, false);
    // A negative height marks the rows as stored from the top down, the order in which the bands
    // are sent.
    Put(h, static_cast<uint32_t>(-static_cast<int32_t>(lines)), 4, false);
    Put(h, 1, 2, false);
    Put(h, 24, 2, false);
    Put(h, 0, 4, false);
    Put(h, imageSize, 4, false);
    // These 16 bytes bring the 38 written so far to the 54 that the file size and the pixel offset
    // above count on.
    h.insert(h.end(), 16, 0);  // resolutions and colour counts
    return h;
}

TEST(StreamOracleTest, RawBitmapSoundAndBrokenStreams) {
    // Two pixels (6 bytes, padded to 8) by two lines.
    Bytes sound = BitmapHeader(2, 2);
    // The last two bytes are padding. The expectation below has rows of 6 bytes without it, so the
    // reader must drop the padding before it compares.
    const Bytes row = {1, 2, 3, 4, 5, 6, 0, 0};
    sound.insert(sound.end(), row.begin(), row.end());
    sound.insert(sound.end(), row.begin(), row.end());
    JobExpectation sent{{SentBand{0, 0, 2, 6, {{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}}}}};
    const StreamVerdict verdict = StreamOracle::Instance().Check(1001, sound, &sent);
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;

    ExpectMalformed(1001, Bytes(sound.begin(), sound.end() - 1), "bytes of rows");
    Bytes twoPages = sound;
    // 20 bytes of a second file are fewer than the 54 of a header, so the fault lies in the header
    // and not in the rows.
    twoPages.insert(twoPages.end(), sound.begin(), sound.begin() + 20);
    ExpectMalformed(1001, twoPages, "short bitmap header");
    // States 12 bytes, the rows without padding, where two rows of 8 need 16. The 16 bytes that
    // follow are right, so only the stated size is off.
    Bytes sizes = BitmapHeader(2, 2, 12);
    sizes.insert(sizes.end(), 16, 0);
    ExpectMalformed(1001, sizes, "disagree");
    JobExpectation other{{SentBand{0, 0, 2, 6, {{1, 2, 3, 4, 5, 7, 1, 2, 3, 4, 5, 6}}}}};
    ExpectMalformed(1001, sound, "rows differ", &other);
}

TEST(StreamOracleTest, RawAndDumpStreams) {
    // Emulation 1000 expects the planes whole, one after the other, with nothing between them.
    // Emulation 1002 accepts the empty stream and refuses even a single byte.
    JobExpectation sent{{SentBand{0, 0, 2, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}}}}};
    EXPECT_TRUE(StreamOracle::Instance().Check(1000, Bytes{1, 2, 3, 4, 5, 6, 7, 8}, &sent).wellFormed);
    ExpectMalformed(1000, Bytes{1, 2, 3, 4, 5, 6, 7}, "not the planes", &sent);
    EXPECT_TRUE(StreamOracle::Instance().Check(1002, Bytes{}).wellFormed);
    ExpectMalformed(1002, Bytes{0}, "dump filter");
}

// A one-page PDF laid out as the document writers lay theirs: objects,
// cross-reference table of 20-byte entries, trailer, startxref.
std::string PdfDocument(const std::string& pageCount = "1", const std::string& length = "5") {
    std::string doc = "%PDF-1.3\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    // Takes the offset before appending, so it points at the object's number. Numbers follow the
    // order of the calls, and the references in the bodies (1 pages, 2 catalog, 3 page, 4
    // contents) hold only in this order.
    auto object = [&](const std::string& body) {
        offsets.push_back(doc.size());
        doc += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<</Type/Pages\n/Count " + pageCount + "\n/Kids[ 3 0 R ]\n>>");
    object("<</Type/Catalog\n/Pages 1 0 R\n>>");
    object("<</Type/Page\n/Parent 1 0 R\n/Contents 4 0 R\n>>");
    // The content "q Q", a newline and "Q" is 5 bytes, the default length; a length of 4 would end
    // before the last Q.
    object("<</Length " + length + ">>\nstream\nq Q\nQ\nendstream");
    // Taken before the table is appended, since startxref has to give the offset of the word xref
    // itself.
    const size_t xref = doc.size();
    doc += "xref\n0 5\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        const std::string digits = std::to_string(offset);
        // Offsets are padded to ten digits: object 1 starts after the 15 bytes of the header, so
        // it becomes 0000000015. With a fixed width each entry is 20 bytes and can be found by
        // multiplication.
        doc += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    doc += "trailer\n<</Size 5\n/Root 2 0 R\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return doc;
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(StreamOracleTest, PdfSoundAndBrokenDocuments) {
    const StreamVerdict verdict = StreamOracle::Instance().Check(10, AsBytes(PdfDocument()));
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
    ExpectMalformed(20, AsBytes("%PDF-1.3\n%\xE2\xE3\xCF\xD3\n"), "%%EOF");
    std::string shifted = PdfDocument();
    // Skips the 9 bytes of the table's heading and entries 0 to 2 to reach the entry of object 3.
    // Its byte 9 is the last digit of the offset; the next line changes it to a different digit,
    // so the entry keeps its form but points elsewhere.
    const size_t entry3 = shifted.find("xref\n0 5\n") + 9 + 3 * 20;
    shifted[entry3 + 9] = static_cast<char>(shifted[entry3 + 9] == '9' ? '0' : shifted[entry3 + 9] + 1);
    ExpectMalformed(10, AsBytes(shifted), "does not point at its object");
    ExpectMalformed(10, AsBytes(PdfDocument("2")), "/Count");
    ExpectMalformed(10, AsBytes(PdfDocument("1", "4")), "does not end at its /Length");
    std::string cut = PdfDocument();
    // The last 7 bytes are a newline, %%EOF and a newline, so the document now stops right after
    // the startxref number.
    cut.resize(cut.size() - 7);
    ExpectMalformed(20, AsBytes(cut), "%%EOF");
    ExpectMalformed(10, AsBytes("%!PS\n"), "no PDF header");
}

TEST(StreamOracleTest, ReadersRegisterByEmulation) {
    StreamOracle& oracle = StreamOracle::Instance();
    // Emulations without a language of their own are read as ORBX.
    EXPECT_TRUE(oracle.HasReader(77));
    ExpectMalformed(77, Bytes{0x00}, "no universal exit");
    // The oracle is shared by the whole process, so this reader stays registered after the test.
    // The number must be one that no other test uses.
    static const StreamReaderRegistration kLater({9001}, [](int32_t emulation, std::span<const uint8_t> s,
                                                            const JobExpectation*) {
        // Puts the emulation in the reason, so the check below also shows that the oracle passes
        // the number on to the reader.
        return s.size() == 1 ? StreamVerdict::Fine()
                             : StreamVerdict::Malformed("read by " + std::to_string(emulation));
    });
    EXPECT_TRUE(oracle.Check(9001, Bytes{7}).wellFormed);
    ExpectMalformed(9001, Bytes{}, "read by 9001");
}

}  // namespace
}  // namespace tvra::testing
