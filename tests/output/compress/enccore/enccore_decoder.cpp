/*
 * Decodes coded planes back into samples and checks the stream strictly on the way, so that a test
 * can compare them with the coder's input. A plane is read front to back: start code, header
 * segment, data segment with its blocks, end code. Any departure from the expected form throws
 * inside the file and becomes an empty optional with a reason at the entry point for one plane.
 * The entry point for a band decodes several planes and interleaves their samples.
 */
#include "output/compress/enccore/enccore_decoder.h"

#include <algorithm>
#include <map>

#include "output/compress/enccore/enccore_code_tables.h"

namespace tvra::testing {
namespace {

// Thrown by the helpers below and caught in DecodeEncCorePlane, so it does not leave this file.
struct Malformed {
    std::string why;
};

class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), bits_(size * 8) {}

    uint32_t Get(uint32_t n) {
        // The subtraction cannot wrap, because at_ never passes bits_: reads are checked here
        // first, and Seek is used just to go back to an earlier mark.
        if (bits_ - at_ < n) throw Malformed{"payload ends inside a field"};
        uint32_t value = 0;
        for (uint32_t i = 0; i < n; ++i, ++at_) {
            // Bits come from the top of each byte downwards. Reading 0 bits returns 0, which the
            // fill checks and Gamma rely on.
            value = value << 1 | ((data_[at_ / 8] >> (7 - at_ % 8)) & 1u);
        }
        return value;
    }
    // Reads an Elias gamma code: as many zeros as there are bits after the leading one. 00101 has
    // two zeros, so the value is 4 | 01 = 5. The smallest value is 1, so callers that need a count
    // of zero subtract one. The limit of 24 zeros keeps the shift within 32 bits.
    uint32_t Gamma() {
        uint32_t zeros = 0;
        while (Get(1) == 0) {
            if (++zeros > 24) throw Malformed{"gamma code too long"};
        }
        return (1u << zeros) | Get(zeros);
    }
    size_t at() const { return at_; }
    void Seek(size_t at) { at_ = at; }
    size_t size() const { return bits_; }

private:
    const uint8_t* data_;
    size_t bits_;
    size_t at_ = 0;
};

uint32_t Word(const std::vector<uint8_t>& s, size_t at) {
    if (at + 4 > s.size()) throw Malformed{"stream ends inside a word"};
    // Words are stored high byte first. The bytes are widened before the shift so that a top bit
    // does not land in the sign of an int.
    return uint32_t{s[at]} << 24 | uint32_t{s[at + 1]} << 16 | uint32_t{s[at + 2]} << 8 | s[at + 3];
}

void Expect(bool condition, const char* why) {
    if (!condition) throw Malformed{why};
}

// Zero bytes from `from` up to the next multiple of 4 from the stream start.
size_t ZeroFill(const std::vector<uint8_t>& s, size_t from) {
    // A segment that ends at 13 is filled up to 16; one that ends at 16 has no fill.
    const size_t to = (from + 3) / 4 * 4;
    Expect(to <= s.size(), "stream ends inside the alignment");
    for (size_t i = from; i < to; ++i) Expect(s[i] == 0, "alignment bytes not zero");
    return to;
}

// The residual of the next prefix code of `table`.
class CodeReader {
public:
    CodeReader() {
        const auto& codes = EncCoreCodeTables();
        for (uint32_t t = 0; t < kEncCoreTableCount; ++t) {
            for (uint32_t r = 0; r < 256; ++r) {
                const EncCoreCode& code = codes[t * 256 + r];
                // The length belongs to the key because codes of different lengths can have the
                // same numeric value, such as 1 and 01.
                byCode_[t][{code.length, code.bits}] = static_cast<uint8_t>(r);
            }
        }
    }
    uint8_t Read(BitReader& in, uint32_t table) const {
        uint32_t bits = 0;
        for (uint32_t length = 1; length <= kEncCoreLongestCode; ++length) {
            // Adds one bit at a time and takes the first match. That is sound because no code of a
            // prefix table begins another.
            bits = bits << 1 | in.Get(1);
            const auto found = byCode_[table].find({length, bits});
            if (found != byCode_[table].end()) return found->second;
        }
        throw Malformed{"no code of the table"};
    }

private:
    std::map<std::pair<uint32_t, uint32_t>, uint8_t> byCode_[kEncCoreTableCount];
};

const CodeReader& Codes() {
    // The maps are built once, on first use, and shared by all planes.
    static const CodeReader reader;
    return reader;
}

// The blocks of one unit of `size` samples.
void DecodeUnit(BitReader& in, uint32_t size, EncCorePlaneRead& plane) {
    std::vector<uint8_t>& out = plane.samples;
    // The buffer outlives each block, so a block marked the same simply leaves it alone and is
    // output again. A repeat at the very start therefore yields zeros.
    uint8_t b[128] = {};  // the previous block, then the current one
    uint8_t last = 0;
    uint32_t previousMode = 0;
    uint32_t previousTable = 0;
    bool repeatOpen = false;
    uint32_t repeatsLeft = 0;
    for (uint32_t start = 0; start < size;) {
        // Blocks have 128 samples except perhaps the last: 300 samples split into 128, 128 and 44.
        // From the next line on, start is the end of the current block, and the repeat check below
        // depends on that.
        const uint32_t len = std::min(128u, size - start);
        start += len;
        const bool lastBlock = start == size;
        bool same = false;
        if (repeatsLeft > 0) {
            --repeatsLeft;
            same = true;
        } else if (repeatOpen) {
            // 00 closes the open repeat with its count (none for the last
            // block); anything else is the next block's own code.
            repeatOpen = false;
            const size_t mark = in.at();
            if (in.Get(2) == 0) {
                same = true;
                if (!lastBlock) {
                    const uint32_t count = in.Gamma();
                    // The count includes the current block, hence the + 1. With 300 samples and
                    // the current block ending at 256, (44 + 127) / 128 + 1 allows 2.
                    Expect(count <= (size - start + 127) / 128 + 1, "repeat count past the plane");
                    repeatsLeft = count - 1;
                }
            } else {
                // The two bits belong to the next block's own code, so they are read again below.
                in.Seek(mark);
            }
        }
        if (!same) {
            if (in.Get(1) == 1) {
                // Predictive: mode field, table field, codes and runs.
                const uint32_t modeStep = in.Get(1) == 1 ? 0 : 1;
                uint32_t tableStep = 0;
                while (tableStep < 3 && in.Get(1) == 0) ++tableStep;
                const uint32_t mode = (previousMode + modeStep) & 1;
                const uint32_t table = (previousTable + tableStep) & 3;
                Expect(mode == 1, "a predictive block of mode 0");
                previousMode = mode;
                previousTable = table;
                // The first sample is predicted from the last one of the previous block, or from 0
                // at the start. The sum wraps modulo 256, as do the later ones.
                b[0] = static_cast<uint8_t>(last + Codes().Read(in, table));
                for (uint32_t i = 1; i < len;) {
                    // Two equal pairs in a row announce a count of further pairs. After 5 9 5 9, a
                    // gamma value of 3 adds 5 9 5 9 and moves i from 4 to 8. The count is read
                    // only if another pair fits. This test comes before the step test, so four
                    // equal samples count as pairs, while three take the step branch with step 0.
                    if (i >= 4 && i + 2 <= len && b[i - 1] == b[i - 3] && b[i - 2] == b[i - 4]) {
                        const uint32_t count = in.Gamma() - 1;
                        Expect(i + 2 * count <= len, "pair run past the block");
                        for (uint32_t j = 0; j < count; ++j) {
                            b[i + 2 * j] = b[i - 2];
                            b[i + 2 * j + 1] = b[i - 1];
                        }
                        i += 2 * count;
                        if (i >= len) break;
                    } else if (i >= 3 && static_cast<uint8_t>(b[i - 1] - b[i - 2]) ==
                                             static_cast<uint8_t>(b[i - 2] - b[i - 3])) {
                        // Two equal differences announce further steps: after 10 12 14 a gamma
                        // value of 4 adds 16 18 20. The differences are compared modulo 256, but
                        // the run continues with the signed step and must stay within 0 to 255.
                        const uint32_t count = in.Gamma() - 1;
                        Expect(i + count <= len, "step run past the block");
                        const int32_t step = int32_t{b[i - 1]} - b[i - 2];
                        for (uint32_t j = 0; j < count; ++j) {
                            const int32_t next = b[i + j - 1] + step;
                            Expect(next >= 0 && next <= 255, "step run leaves the sample range");
                            b[i + j] = static_cast<uint8_t>(next);
                        }
                        i += count;
                        if (i >= len) break;
                    }
                    // After a run the next sample always has a code of its own, even when the run
                    // was empty. This moves i forward, so a count is not read twice at one
                    // position.
                    b[i] = static_cast<uint8_t>(b[i - 1] + Codes().Read(in, table));
                    ++i;
                }
                plane.blockKinds.push_back('p');
                // Only predictive blocks add a table, so this list can be shorter than blockKinds.
                plane.tables.push_back(table);
            } else if (in.Get(1) == 1) {
                for (uint32_t i = 0; i < len; ++i) b[i] = static_cast<uint8_t>(in.Get(8));
                plane.blockKinds.push_back('r');
            } else {
                same = true;
                // The repeat stays open until the next block shows whether a count follows or a
                // new code begins.
                repeatOpen = true;
            }
        }
        if (same) plane.blockKinds.push_back('s');
        out.insert(out.end(), b, b + len);
        last = b[len - 1];
    }
}

EncCorePlaneRead ReadPlane(const std::vector<uint8_t>& s) {
    EncCorePlaneRead plane;
    Expect(Word(s, 0) == 0x100, "no stream start code");
    Expect(Word(s, 4) == 0x101, "no header segment");
    const uint32_t headerLength = Word(s, 8);
    // Reading the word at 8 has proved that the stream has 12 bytes, so the subtraction cannot
    // wrap.
    Expect(headerLength <= s.size() - 12, "header segment past the stream");
    BitReader header(s.data() + 12, headerLength);
    Expect(header.Get(4) == 1, "header sequence number");
    Expect(header.Get(2) == 2, "profile value");
    Expect(header.Get(4) == 7, "residual mode");
    plane.componentId = header.Get(4);
    Expect(header.Get(2) == 0, "repeat code variant");
    Expect(header.Get(3) == 6, "block size code");
    Expect(header.Get(3) == 1, "raw bias");
    Expect(header.Get(2) == 1, "second value");
    Expect(header.Get(2) == 1, "run pattern set");
    Expect(header.Get(1) == 0, "run length code");
    Expect(header.Get(1) == 0, "palette flag");
    const uint32_t extensions = header.Get(8);
    plane.width = header.Get(32);
    plane.lines = header.Get(32);
    for (uint32_t i = 0; i < extensions; ++i) Expect(header.Get(32) == 0xAAAAAAAA, "extension word");
    Expect(header.Get(4) == 0, "reserved value");
    // Fewer than 8 bits may remain, so the declared length has to be the field bits rounded up to
    // whole bytes. The next line requires those bits to be zero.
    Expect(header.size() - header.at() < 8, "header length past its fields");
    Expect(header.Get(static_cast<uint32_t>(header.size() - header.at())) == 0, "header fill not zero");
    size_t at = ZeroFill(s, 12 + headerLength);

    Expect(Word(s, at) == 0x102, "no data segment");
    const uint32_t dataLength = Word(s, at + 4);
    at += 8;
    Expect(dataLength <= s.size() - at, "data segment past the stream");
    plane.dataPayload.assign(s.begin() + static_cast<long>(at), s.begin() + static_cast<long>(at + dataLength));
    // The reader ends with the data segment, so a damaged unit cannot read on into the end code.
    BitReader data(s.data() + at, dataLength);
    Expect(data.Get(4) == 1, "data sequence number");
    const uint32_t unitHead = data.Get(12);
    Expect(unitHead == 0x800, "not the last unit, or a unit index");
    Expect(data.Get(16) == 0, "unit index");
    const uint32_t unitSize = data.Get(16) << 16 | data.Get(16);
    // The product is taken in 64 bits, because 65536 by 65536 would wrap to 0 in 32.
    Expect(uint64_t{plane.width} * plane.lines == unitSize && unitSize > 0, "unit size is not the plane");
    DecodeUnit(data, unitSize, plane);
    Expect(data.Get(1) == 0, "check flag");
    Expect(data.size() - data.at() < 8, "data length past the unit");
    Expect(data.Get(static_cast<uint32_t>(data.size() - data.at())) == 0, "data fill not zero");
    at = ZeroFill(s, at + dataLength);
    Expect(Word(s, at) == 0x103, "no end code");
    Expect(at + 4 == s.size(), "bytes after the end code");
    return plane;
}

}  // namespace

std::optional<EncCorePlaneRead> DecodeEncCorePlane(const std::vector<uint8_t>& stream, std::string* why) {
    try {
        return ReadPlane(stream);
    } catch (const Malformed& m) {
        // The reason is optional and is written only on failure.
        if (why != nullptr) *why = m.why;
        return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>> DecodeEncCoreBand(const std::vector<std::vector<uint8_t>>& planes) {
    std::vector<EncCorePlaneRead> read;
    for (const auto& stream : planes) {
        auto plane = DecodeEncCorePlane(stream);
        if (!plane) return std::nullopt;
        // Planes of different shape cannot be interleaved. Equal width and lines also mean equal
        // sample counts, so the loops below stay within each plane.
        if (!read.empty() && (plane->width != read[0].width || plane->lines != read[0].lines)) return std::nullopt;
        read.push_back(std::move(*plane));
    }
    if (read.empty()) return std::nullopt;
    const size_t pixels = read[0].samples.size();
    std::vector<uint8_t> band(pixels * read.size());
    for (size_t k = 0; k < pixels; ++k) {
        // Samples follow the order of the streams passed in, not their component ids: planes a0 a1
        // and b0 b1 give a0 b0 a1 b1.
        for (size_t p = 0; p < read.size(); ++p) band[k * read.size() + p] = read[p].samples[k];
    }
    return band;
}

}  // namespace tvra::testing
