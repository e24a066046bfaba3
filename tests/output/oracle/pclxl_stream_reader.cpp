// The PCL XL reader of the stream oracle (emulations 2, 6, 7, 40 to 43).
#include "output/oracle/pclxl_stream_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string_view>

#include "output/compress/bit_codec_decoders.h"
#include "output/oracle/stream_oracle.h"
#include "platform/byte_order.h"

namespace tvra::testing {
namespace {

// Parses a PCL XL print job into a PclXlJob and compares its images with the bands the driver
// sent. ReadPclXlJob checks the text frame and gives the offset of the first binary token to a
// Tokenizer, which walks the tokens up to the end of the session. There a value waits in pending_,
// its attribute id moves it to attributes_, and the next operator checks and uses the gathered
// set. CheckPclXlJob runs that parse, then pairs images with non-blank bands in order. The first
// failure stops the parse and leaves its text in the shared `why`.
constexpr std::string_view kExit = "\x1b%-12345X";
constexpr std::string_view kLanguageLine = "@PJL ENTER LANGUAGE = PCLXL\r\n";
// The closing parenthesis announces little-endian binary data, which is why multi-byte numbers
// below are loaded with the Le helpers. Only this prefix is compared; the rest of the header line
// is skipped.
constexpr std::string_view kStreamHeader = ") HP-PCL XL;2;1;";

// Attributes by number.
enum Attr : uint8_t {
    kColorSpace = 0x03, kMediaSize = 0x25, kMediaSource = 0x26, kMediaType = 0x27,
    kOrientation = 0x28, kPageOrigin = 0x2A, kPageScale = 0x2B, kRop3 = 0x2C,
    kCustomMediaSize = 0x2F, kCustomMediaSizeUnits = 0x30, kPageCopies = 0x31,
    kSimplexPageMode = 0x34, kDuplexPageMode = 0x35, kDuplexPageSide = 0x36, kPoint = 0x4C,
    kColorDepth = 0x62, kBlockHeight = 0x63, kColorMapping = 0x64, kCompressMode = 0x65,
    kDestinationSize = 0x67, kSourceHeight = 0x6B, kSourceWidth = 0x6C, kStartLine = 0x6D,
    kCommentData = 0x81, kDataOrg = 0x82, kMeasure = 0x86, kSourceType = 0x88,
    kUnitsPerMeasure = 0x89, kStreamName = 0x8B, kStreamDataLength = 0x8C, kErrorReport = 0x8F,
};

// One operand. Scalars fill x, pairs fill x and y, arrays fill bytes. The tag is kept in type so
// that BeginPage can tell a one-byte media size from other encodings.
struct Value {
    uint8_t type = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    std::vector<uint8_t> bytes;
};

// The attributes an operator must have and may have. Operator() fails on an id in neither list and
// on a missing required one, so a new attribute has to be entered here before Apply can read it.
struct OperatorRule {
    uint8_t op;
    const char* name;
    std::vector<uint8_t> required;
    std::vector<uint8_t> optional;
};

const std::vector<OperatorRule>& Rules() {
    static const std::vector<OperatorRule> rules = {
        {0x41, "BeginSession", {kUnitsPerMeasure, kMeasure, kErrorReport}, {}},
        {0x42, "EndSession", {}, {}},
        {0x43, "BeginPage", {kOrientation, kMediaSource},
         {kMediaSize, kMediaType, kCustomMediaSize, kCustomMediaSizeUnits, kSimplexPageMode,
          kDuplexPageMode, kDuplexPageSide}},
        {0x44, "EndPage", {kPageCopies}, {}},
        {0x47, "Comment", {kCommentData}, {}},
        {0x48, "OpenDataSource", {kSourceType, kDataOrg}, {}},
        {0x49, "CloseDataSource", {}, {}},
        {0x5B, "BeginStream", {kStreamName}, {}},
        {0x5C, "ReadStream", {kStreamDataLength}, {}},
        {0x5D, "EndStream", {}, {}},
        {0x5E, "ExecStream", {kStreamName}, {}},
        {0x60, "PopGS", {}, {}},
        {0x61, "PushGS", {}, {}},
        {0x6A, "SetColorSpace", {kColorSpace}, {}},
        {0x6B, "SetCursor", {kPoint}, {}},
        {0x75, "SetPageOrigin", {kPageOrigin}, {}},
        {0x77, "SetPageScale", {kPageScale}, {}},
        {0x7B, "SetROP", {kRop3}, {}},
        {0xB0, "BeginImage", {kColorMapping, kColorDepth, kSourceWidth, kSourceHeight, kDestinationSize}, {}},
        {0xB1, "ReadImage", {kStartLine, kBlockHeight, kCompressMode}, {}},
        {0xB2, "EndImage", {}, {}},
    };
    return rules;
}

// The returned pointer stays valid for the whole run, because the table is a static constant that
// is not changed after it is built. Null means an operator this reader does not know.
const OperatorRule* FindRule(uint8_t op) {
    for (const OperatorRule& rule : Rules()) {
        if (rule.op == op) return &rule;
    }
    return nullptr;
}

bool Has(const std::vector<uint8_t>& list, uint8_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Object plane comment records, gathered until the next image.
struct PendingPlane {
    bool begun = false;
    bool ended = false;
    uint32_t width = 0;
    uint32_t lines = 0;
    // Width rounded up to a multiple of 4; the begin record must agree with that.
    uint32_t rowBytes = 0;
    uint32_t linesSeen = 0;
    // The last row decoded so far. It is the reference row for the first line of the next data
    // record, and all zero before the first one.
    std::vector<uint8_t> seed;
    // Rows without their padding, so line n starts at n x width.
    std::vector<uint8_t> plane;
    std::vector<size_t> recordSizes;
};

// The name field is 16 bytes and may fill them without a terminator, hence strnlen. A shorter
// record gives an empty name, which matches no plane record and is passed over as an ordinary
// comment.
std::string NameAt(std::span<const uint8_t> record) {
    if (record.size() < 16) return {};
    const auto* text = reinterpret_cast<const char*>(record.data());
    return std::string(text, strnlen(text, 16));
}

// A single pass over one session. It writes through references to the caller's job and error text,
// so both must outlive it, and after a failure the job may be half filled.
class Tokenizer {
public:
    Tokenizer(std::span<const uint8_t> stream, size_t at, PclXlJob& job, std::string& why)
        : s_(stream), at_(at), job_(job), why_(why) {}

    // Reads to EndSession; `at` is then past it.
    bool Run(size_t& end) {
        while (!sessionEnded_) {
            if (at_ >= s_.size()) return Fail("stream ends inside the session");
            const uint8_t tag = s_[at_];
            // An id comes after its value. The bytes C0 01 F8 31 read a one-byte value 1 into
            // pending_ and then store it as attributes_[0x31], the page copies that EndPage will
            // read.
            if (tag == 0xF8) {
                if (!pending_) return Fail("attribute id without a value");
                if (!Need(2)) return false;
                const uint8_t id = s_[at_ + 1];
                at_ += 2;
                // Without this check a repeated id would silently replace the earlier value.
                if (attributes_.count(id) != 0) return Fail("attribute given twice");
                attributes_[id] = std::move(*pending_);
                // Moving the value out leaves the optional engaged, so it has to be reset or the
                // next value would be refused as one without an id.
                pending_.reset();
            } else if (tag >= 0xC0 && tag <= 0xDF) {
                if (pending_) return Fail("value without an attribute id");
                if (!ReadValue()) return false;
            } else if (tag == 0xFA) {
                // ReadImage and ReadStream consume their own data through Embedded(), so this tag
                // reaches the loop only when neither of them has just asked for it.
                return Fail("embedded data after no ReadImage or ReadStream");
            } else {
                if (pending_) return Fail("value without an attribute id before an operator");
                // Step past the operator first: Embedded() expects at_ to stand on the byte that
                // follows it.
                ++at_;
                if (!Operator(tag)) return false;
            }
        }
        end = at_;
        return true;
    }

private:
    bool Fail(const std::string& text) {
        why_ = text + " at byte " + std::to_string(at_);
        return false;
    }
    bool Need(size_t n) {
        // Subtracting from the size keeps a huge n from wrapping the sum. It relies on at_ never
        // passing the end, which holds because every advance follows a bounds check.
        if (s_.size() - at_ < n) return Fail("stream ends inside a token");
        return true;
    }

    bool ReadValue() {
        Value v;
        v.type = s_[at_++];
        switch (v.type) {
            case 0xC0: if (!Need(1)) return false; v.x = s_[at_]; at_ += 1; break;
            case 0xC1: if (!Need(2)) return false; v.x = LoadLe16(&s_[at_]); at_ += 2; break;
            case 0xC2: if (!Need(4)) return false; v.x = LoadLe32(&s_[at_]); at_ += 4; break;
            // Signed pairs are loaded as unsigned too, so -1 arrives as 65535. The user of the
            // value converts it back, as SetCursor does.
            case 0xD1: case 0xD3:
                if (!Need(4)) return false;
                v.x = LoadLe16(&s_[at_]);
                v.y = LoadLe16(&s_[at_ + 2]);
                at_ += 4;
                break;
            case 0xD5:
                if (!Need(8)) return false;
                v.x = LoadLe32(&s_[at_]);
                v.y = LoadLe32(&s_[at_ + 4]);
                at_ += 8;
                break;
            case 0xC8: {
                if (!Need(3)) return false;
                // The count is itself a tagged value: C8 C1 05 00 is followed by five bytes. Only
                // the two-byte count is accepted, which limits an array to 65535 bytes.
                if (s_[at_] != 0xC1) return Fail("array count is not a uint16");
                const size_t n = LoadLe16(&s_[at_ + 1]);
                at_ += 3;
                if (!Need(n)) return false;
                v.bytes.assign(s_.begin() + static_cast<long>(at_), s_.begin() + static_cast<long>(at_ + n));
                at_ += n;
                break;
            }
            // Step back so that the message names the position of the tag itself.
            default: --at_; return Fail("unknown data type tag");
        }
        pending_ = std::move(v);
        return true;
    }

    // Reads the FA tag, a four-byte length and that many bytes, and leaves at_ behind them. The
    // result is a view into the stream, not a copy. On failure `why` is already set, so callers
    // just return false.
    std::optional<std::span<const uint8_t>> Embedded() {
        if (at_ >= s_.size() || s_[at_] != 0xFA) {
            Fail("no embedded data where it is due");
            return std::nullopt;
        }
        ++at_;
        if (!Need(4)) return std::nullopt;
        const size_t n = LoadLe32(&s_[at_]);
        at_ += 4;
        if (!Need(n)) return std::nullopt;
        const std::span<const uint8_t> data = s_.subspan(at_, n);
        at_ += n;
        return data;
    }

    // at() throws when the id is absent, so ask only for attributes the rule requires or whose
    // presence was tested first.
    uint32_t X(uint8_t id) const { return attributes_.at(id).x; }

    bool Operator(uint8_t op) {
        const OperatorRule* rule = FindRule(op);
        if (rule == nullptr) return Fail("unknown operator");
        // The id appears in decimal in the message: a stray 0x25 is reported as attribute 37.
        for (const auto& [id, value] : attributes_) {
            if (!Has(rule->required, id) && !Has(rule->optional, id)) {
                return Fail(std::string("attribute ") + std::to_string(id) + " is not one of " + rule->name);
            }
        }
        for (const uint8_t id : rule->required) {
            if (attributes_.count(id) == 0) return Fail(std::string(rule->name) + " lacks an attribute");
        }
        const bool done = Apply(op, rule->name);
        // Attributes belong to one operator. Clearing them after Apply keeps them from leaking
        // into the next operator or looking like duplicates there.
        attributes_.clear();
        return done;
    }

    bool InState(bool ok, const char* name) {
        if (!ok) return Fail(std::string(name) + " out of place");
        return true;
    }

    bool Apply(uint8_t op, const char* name) {
        // True while the session and its data source are open and no stream is being defined.
        // Closing the source, beginning a stream and beginning a page all need this state.
        const bool inSession = sessionBegun_ && dataSource_ && !inStream_;
        switch (op) {
            case 0x41:
                if (!InState(!sessionBegun_, name)) return false;
                sessionBegun_ = true;
                job_.xUnits = X(kUnitsPerMeasure);
                job_.yUnits = attributes_.at(kUnitsPerMeasure).y;
                return true;
            case 0x48:
                if (!InState(sessionBegun_ && !dataSource_, name)) return false;
                dataSource_ = true;
                return true;
            case 0x49:
                if (!InState(inSession && page_ == nullptr, name)) return false;
                dataSource_ = false;
                // EndSession tests this flag, so a session cannot end before its data source was
                // closed.
                closed_ = true;
                return true;
            case 0x42:
                if (!InState(closed_, name)) return false;
                sessionEnded_ = true;
                return true;
            case 0x5B:
                if (!InState(inSession && page_ == nullptr, name)) return false;
                inStream_ = true;
                return true;
            // May occur several times within one stream. The stream's content is not parsed; only
            // its embedded length is held against the attribute.
            case 0x5C: {
                if (!InState(inStream_, name)) return false;
                const auto data = Embedded();
                if (!data) return false;
                if (data->size() != X(kStreamDataLength)) return Fail("stream data of another length");
                return true;
            }
            case 0x5D:
                if (!InState(inStream_, name)) return false;
                inStream_ = false;
                // Reported to the caller and also used here: ExecStream is refused until some
                // stream has been completed.
                job_.overlay = true;
                return true;
            case 0x43:
                if (!InState(inSession && page_ == nullptr, name)) return false;
                // The rule table can only list both sizes as optional, so the demand for at least
                // one of them is made here.
                if (attributes_.count(kMediaSize) == 0 && attributes_.count(kCustomMediaSize) == 0) {
                    return Fail("BeginPage without a media size");
                }
                // Appending may move the earlier pages in memory. That is harmless because page_
                // is null here, so no pointer to an old element is in use.
                job_.pages.emplace_back();
                page_ = &job_.pages.back();
                if (attributes_.count(kMediaSize) != 0 && attributes_.at(kMediaSize).type == 0xC0) {
                    page_->mediaSize = X(kMediaSize);
                }
                return true;
            case 0x44:
                // A page can end only when its image is closed and each PushGS has been matched by
                // a PopGS.
                if (!InState(page_ != nullptr && image_ == nullptr && gsDepth_ == 0, name)) return false;
                // BeginImage takes over a gathered plane and clears it, so one still begun here
                // had no image after it on this page.
                if (plane_.begun) return Fail("object plane without its image");
                page_->copies = X(kPageCopies);
                page_ = nullptr;
                return true;
            case 0x5E:
                if (!InState(page_ != nullptr && image_ == nullptr && job_.overlay, name)) return false;
                return true;
            case 0x61:
                if (!InState(page_ != nullptr && image_ == nullptr, name)) return false;
                ++gsDepth_;
                return true;
            case 0x60:
                if (!InState(page_ != nullptr && gsDepth_ > 0, name)) return false;
                --gsDepth_;
                return true;
            // These share one placement rule. Only the colour space and the cursor's y are kept
            // for later images; the others are checked and dropped.
            case 0x6A: case 0x75: case 0x77: case 0x7B: case 0x6B:
                if (!InState(page_ != nullptr && image_ == nullptr, name)) return false;
                if (op == 0x6A) page_->colorSpace = X(kColorSpace);
                // Restores the sign lost in loading: 65535 becomes -1.
                if (op == 0x6B) cursorY_ = static_cast<int16_t>(attributes_.at(kPoint).y);
                return true;
            // Object plane records travel as comments. They may come before a page begins, but not
            // inside an image.
            case 0x47:
                if (!InState(sessionBegun_ && image_ == nullptr, name)) return false;
                return PlaneRecord(attributes_.at(kCommentData).bytes);
            case 0xB0: return BeginImage(name);
            case 0xB1: return ReadImage(name);
            case 0xB2: return EndImage(name);
            default: return Fail("operator not handled");
        }
    }

    bool BeginImage(const char* name) {
        if (!InState(page_ != nullptr && image_ == nullptr, name)) return false;
        // Colour space 1 gives one byte per pixel and 2 gives three, so without either the row
        // size could not be worked out.
        if (page_->colorSpace != 1 && page_->colorSpace != 2) return Fail("image without a colour space");
        if (X(kColorMapping) != 0 || X(kColorDepth) != 2) return Fail("image not direct 8-bit");
        if (plane_.begun && !plane_.ended) return Fail("object plane records not ended");
        page_->images.emplace_back();
        // Valid until EndImage, since no further image can be appended while image_ is set.
        image_ = &page_->images.back();
        image_->cursorY = cursorY_;
        image_->sourceWidth = X(kSourceWidth);
        image_->sourceHeight = X(kSourceHeight);
        image_->destWidth = X(kDestinationSize);
        image_->destHeight = attributes_.at(kDestinationSize).y;
        image_->pixelBytes = page_->colorSpace == 1 ? 1 : 3;
        if (image_->sourceWidth == 0 || image_->sourceHeight == 0) return Fail("empty image");
        // The plane gathered from the comments goes to this image alone. Resetting the whole
        // record afterwards lets a new begin record be accepted for the next image; an image with
        // no records before it keeps an empty plane.
        if (plane_.begun) {
            image_->objectPlane = std::move(plane_.plane);
            image_->objectPlaneWidth = plane_.width;
            image_->objectRecordSizes = std::move(plane_.recordSizes);
            plane_ = PendingPlane{};
        }
        linesRead_ = 0;
        return true;
    }

    bool ReadImage(const char* name) {
        if (!InState(image_ != nullptr, name)) return false;
        const uint32_t start = X(kStartLine);
        const uint32_t lines = X(kBlockHeight);
        const uint32_t method = X(kCompressMode);
        // Blocks must join without gap or overlap. For a source height of 300, blocks of 128, 128
        // and 44 lines have to start at 0, 128 and 256.
        if (start != linesRead_) return Fail("ReadImage does not start where the last one ended");
        if (lines == 0 || linesRead_ + lines > image_->sourceHeight) {
            return Fail("ReadImage lines beyond the source height");
        }
        const auto data = Embedded();
        if (!data) return false;
        const std::vector<uint8_t> bytes(data->begin(), data->end());
        image_->data.insert(image_->data.end(), bytes.begin(), bytes.end());
        image_->method = method;
        // The decoded size includes the padding: 5 pixels of 3 bytes are 15 bytes, stored as 16.
        const uint32_t rowBytes = PclXlRowBytes(image_->sourceWidth, image_->pixelBytes);
        std::optional<std::vector<uint8_t>> rows;
        if (method == 1) {
            rows = DecodePackBitsPadded(bytes);
            // The PackBits decoder is not told the expected size, so a result of another length is
            // turned into a failure here.
            if (rows && rows->size() != size_t{rowBytes} * lines) rows.reset();
        } else if (method == 3) {
            // No seed row is passed, unlike in PlaneRecord, where the reference row carries over
            // between records.
            rows = DecodeDeltaRows(bytes, static_cast<int32_t>(rowBytes), static_cast<int32_t>(lines));
        } else if (method == 2) {
            // The size test comes first so that the four marker bytes can be indexed.
            if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8 ||
                bytes[bytes.size() - 2] != 0xFF || bytes.back() != 0xD9) {
                return Fail("JPEG data without its start and end markers");
            }
            // An empty but present result counts as success: JPEG adds no rows, and CheckPclXlJob
            // skips the pixel comparison for this method.
            rows = std::vector<uint8_t>{};
        } else {
            return Fail("unknown compression method");
        }
        if (!rows) return Fail("image data does not decode to its lines");
        image_->rows.insert(image_->rows.end(), rows->begin(), rows->end());
        linesRead_ += lines;
        return true;
    }

    bool EndImage(const char* name) {
        if (!InState(image_ != nullptr, name)) return false;
        // Together with the start check in ReadImage this proves that the blocks cover each source
        // line exactly once.
        if (linesRead_ != image_->sourceHeight) return Fail("image ends before its source height");
        image_ = nullptr;
        return true;
    }

    // Expects one begin record, then data records, then an end record, with the state kept in
    // plane_ between calls. Other comments are accepted and ignored.
    bool PlaneRecord(const std::vector<uint8_t>& record) {
        const std::string kind = NameAt(record);
        if (kind == "BEGINPBINFO") {
            if (plane_.begun || record.size() != 68) return Fail("object plane begin out of place");
            plane_.begun = true;
            plane_.width = ReadLe32(record, 20);
            plane_.lines = ReadLe32(record, 24);
            plane_.rowBytes = ReadLe32(record, 28);
            // The row size must be the padded width: a width of 10 needs 12.
            if (ReadLe32(record, 32) != 3 || plane_.rowBytes != (plane_.width + 3) / 4 * 4 ||
                plane_.lines == 0 || plane_.lines > 0xFFFF) {
                return Fail("object plane begin record of a bad shape");
            }
            plane_.seed.assign(plane_.rowBytes, 0);
            return true;
        }
        if (kind == "READPBINFO") {
            if (!plane_.begun || plane_.ended || record.size() < 24) return Fail("object plane data out of place");
            const uint32_t lines = ReadLe32(record, 16);
            const uint32_t bytes = ReadLe32(record, 20);
            // The coded bytes start after a 24-byte head and must fill the rest of the record. The
            // size test above keeps this subtraction from wrapping, and the refusal of zero lines
            // means there is a last row to keep as seed.
            if (bytes != record.size() - 24 || lines == 0 || plane_.linesSeen + lines > plane_.lines) {
                return Fail("object plane data record of a bad length");
            }
            const std::vector<uint8_t> coded(record.begin() + 24, record.end());
            const auto rows = DecodeDeltaRows(coded, static_cast<int32_t>(plane_.rowBytes),
                                              static_cast<int32_t>(lines), plane_.seed);
            if (!rows) return Fail("object plane data does not decode");
            // Keep the last row with its padding, as the next record is coded against it.
            std::copy(rows->end() - plane_.rowBytes, rows->end(), plane_.seed.begin());
            for (uint32_t line = 0; line < lines; ++line) {
                const auto* row = rows->data() + size_t{line} * plane_.rowBytes;
                // Copies only the width: of a 12-byte row for width 10 the last two bytes are
                // dropped.
                plane_.plane.insert(plane_.plane.end(), row, row + plane_.width);
            }
            plane_.linesSeen += lines;
            // The size of the whole record, head included.
            plane_.recordSizes.push_back(record.size());
            return true;
        }
        if (kind == "ENDPBINFO") {
            if (!plane_.begun || plane_.ended || plane_.linesSeen != plane_.lines) {
                return Fail("object plane end out of place");
            }
            plane_.ended = true;
            return true;
        }
        return true;  // a comment of no meaning here
    }

    std::span<const uint8_t> s_;
    size_t at_;
    PclXlJob& job_;
    std::string& why_;
    std::optional<Value> pending_;
    std::map<uint8_t, Value> attributes_;
    bool sessionBegun_ = false;
    bool dataSource_ = false;
    bool closed_ = false;
    bool sessionEnded_ = false;
    bool inStream_ = false;
    int32_t gsDepth_ = 0;
    int32_t cursorY_ = 0;
    // page_ and image_ point into the job's vectors and double as state: null means that no page
    // or image is open.
    PclXlPage* page_ = nullptr;
    PclXlImage* image_ = nullptr;
    uint32_t linesRead_ = 0;
    PendingPlane plane_;
};

bool StartsWith(std::span<const uint8_t> s, size_t at, std::string_view text) {
    // Clamping `at` makes an offset beyond the end count as zero bytes left instead of wrapping,
    // and the length test guards the memcmp.
    return s.size() - std::min(at, s.size()) >= text.size() &&
           std::memcmp(s.data() + at, text.data(), text.size()) == 0;
}

// The image rows of a sent band: its pixels of each line, padded to 4.
bool SameRows(const PclXlImage& image, const SentBand& band) {
    if (band.planes.empty() || band.rowBytes <= 0) return false;
    // Both sides pad their rows in their own way, so only pixel bytes are compared. With 5 pixels
    // of 3 bytes, 15 bytes are compared per line while the image advances by 16 and the band by
    // its own rowBytes.
    const size_t pixels = size_t{image.sourceWidth} * image.pixelBytes;
    const size_t rowBytes = PclXlRowBytes(image.sourceWidth, image.pixelBytes);
    const std::vector<uint8_t>& plane = band.planes[0];
    for (uint32_t line = 0; line < image.sourceHeight; ++line) {
        const size_t sent = size_t{line} * static_cast<size_t>(band.rowBytes);
        // A plane shorter than the image counts as a mismatch and is not read past its end.
        if (sent + pixels > plane.size()) return false;
        if (!std::equal(plane.begin() + static_cast<long>(sent),
                        plane.begin() + static_cast<long>(sent + pixels),
                        image.rows.begin() + static_cast<long>(line * rowBytes))) {
            return false;
        }
    }
    return true;
}

StreamVerdict CheckPclXlJob(int32_t, std::span<const uint8_t> stream, const JobExpectation* expected) {
    std::string why;
    const std::optional<PclXlJob> job = ReadPclXlJob(stream, why);
    if (!job) return StreamVerdict::Malformed(why);
    // With no expectation the check ends at a well-formed stream.
    if (expected == nullptr) return StreamVerdict::Fine();
    // Bands all white write nothing; every other band is one image.
    std::vector<const PclXlImage*> images;
    // Flattened across pages in stream order, because the bands are matched by sequence and not by
    // page.
    for (const PclXlPage& page : job->pages) {
        for (const PclXlImage& image : page.images) images.push_back(&image);
    }
    size_t next = 0;
    for (const SentBand& band : expected->bands) {
        // Skipped without advancing next: for bands A, blank, B the images 0 and 1 belong to A and
        // B.
        if (band.planes.empty() || IsBlankPlane(band.planes[0])) continue;
        if (next >= images.size()) return StreamVerdict::Malformed("a band the driver sent has no image");
        const PclXlImage& image = *images[next++];
        // Checked before SameRows, which takes its line count from the image alone. For JPEG this
        // is the only comparison made with the band.
        if (image.sourceHeight != static_cast<uint32_t>(band.lines)) {
            return StreamVerdict::Malformed("image of " + std::to_string(image.sourceHeight) +
                                            " lines for a band of " + std::to_string(band.lines));
        }
        if (image.method != 2 && !SameRows(image, band)) {
            return StreamVerdict::Malformed("image does not decode to band " +
                                            std::to_string(band.bandNumber));
        }
    }
    // Every image must have been claimed by a band, so a surplus one fails the job as well.
    if (next != images.size()) return StreamVerdict::Malformed("images beyond the bands sent");
    return StreamVerdict::Fine();
}

// Hands the check over with its emulation numbers while the program's static objects are being set
// up; nothing here calls CheckPclXlJob directly.
const StreamReaderRegistration kPclXl({2, 6, 7, 40, 41, 42, 43}, &CheckPclXlJob);

}  // namespace

// Returns the job only when the whole stream was accepted; otherwise `why` holds the reason. On
// success `why` is left untouched.
std::optional<PclXlJob> ReadPclXlJob(std::span<const uint8_t> stream, std::string& why) {
    PclXlJob job;
    if (!StartsWith(stream, 0, kExit)) {
        why = "no universal exit at the start";
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(stream.data()), stream.size());
    // The search starts behind the exit sequence, so the text in between becomes job.pjl, which is
    // empty when the language line follows at once.
    const size_t language = text.find(kLanguageLine, kExit.size());
    if (language == std::string_view::npos) {
        why = "no language line";
        return std::nullopt;
    }
    job.pjl = std::string(text.substr(kExit.size(), language - kExit.size()));
    size_t at = language + kLanguageLine.size();
    if (!StartsWith(stream, at, kStreamHeader)) {
        why = "no stream header";
        return std::nullopt;
    }
    const size_t lineEnd = text.find('\n', at);
    if (lineEnd == std::string_view::npos) {
        why = "stream header without its line end";
        return std::nullopt;
    }
    // The first binary token follows the newline directly.
    at = lineEnd + 1;
    size_t end = 0;
    if (!Tokenizer(stream, at, job, why).Run(end)) return std::nullopt;
    // The exit sequence must also be the last thing in the stream. It is 9 bytes long, so a
    // session ending at offset 991 needs a stream of exactly 1000 bytes.
    if (!StartsWith(stream, end, kExit) || end + kExit.size() != stream.size()) {
        why = "no universal exit right after the session";
        return std::nullopt;
    }
    return job;
}

}  // namespace tvra::testing
