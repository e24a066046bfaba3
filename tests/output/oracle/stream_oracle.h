// Judges a whole printer job stream, as the library handed it back command
// by command: does a printer of the job's language read it without fault?
// Each printer language registers a reader under its emulation numbers; a
// reader walks the stream's records, checks every length and byte sum, that
// bands and end-of-page records lie inside a started page, that band numbers
// and lines stay within the page's band area, that every page and the job are
// closed, and, when it is told what the driver sent, that the bands decode to
// exactly that. Free of any test framework, so that the fuzz targets use it
// too.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace tvra::testing {

// One band the library accepted (write band returned 1), as the filters get
// it: `planes` planes of `lines` rows of `rowBytes` bytes, the lines cut to
// the page's band area.
struct SentBand {
    int32_t page = 0;        // index of the page in the job, from 0
    int32_t bandNumber = 0;  // the number the driver gave it
    int32_t lines = 0;
    int32_t rowBytes = 0;
    std::vector<std::vector<uint8_t>> planes;
};

// What the driver knows it sent; readers compare what they can tell. Given
// only for jobs whose bands reach the filters unchanged.
struct JobExpectation {
    std::vector<SentBand> bands;  // in the order the library accepted them
};

struct StreamVerdict {
    bool wellFormed = true;
    std::string reason;  // why not, naming the record

    static StreamVerdict Fine() { return {}; }
    static StreamVerdict Malformed(std::string why) { return {false, std::move(why)}; }
};

// A reader of one printer language: (emulation, whole stream, expectation
// or null).
using StreamReader =
    std::function<StreamVerdict(int32_t, std::span<const uint8_t>, const JobExpectation*)>;

class StreamOracle {
public:
    static StreamOracle& Instance();

    void Register(std::initializer_list<int32_t> emulations, StreamReader reader);
    // The reader of every emulation that registered none of its own.
    void RegisterFallback(StreamReader reader);
    bool HasReader(int32_t emulation) const;

    // Malformed also when no reader knows the emulation.
    StreamVerdict Check(int32_t emulation, std::span<const uint8_t> stream,
                        const JobExpectation* expected = nullptr) const;

private:
    StreamOracle() = default;
    const StreamReader* Find(int32_t emulation) const;

    std::vector<std::pair<int32_t, StreamReader>> readers_;
    StreamReader fallback_;
};

// Registers a reader when its translation unit starts up:
//   const StreamReaderRegistration kPwg({30}, &CheckPwgJob);
struct StreamReaderRegistration {
    StreamReaderRegistration(std::initializer_list<int32_t> emulations, StreamReader reader) {
        StreamOracle::Instance().Register(emulations, std::move(reader));
    }
};

// Whether every byte of the plane is 0xFF: the planes that languages which
// leave blank planes out write no record for.
bool IsBlankPlane(const std::vector<uint8_t>& plane);

}  // namespace tvra::testing
