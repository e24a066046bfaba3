// Feeds damaged colour-table files to the reader: raw inputs as memory
// images, well-formed files with bytes flipped (as images in both byte
// orders, and as override files read from disk), and the payload converter
// on its own, whose two directions must undo each other.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colour/cts_decoder.h"
#include "colour/cts_writer.h"

using namespace tvra;

namespace {

// Builds a payload of little-endian 16-bit words: the header words from head, then samples filler
// words whose low byte is i and high byte i * 3. The caller must keep the two in step: {2, 3, 2}
// needs 2 * 2 * 2 * 3 = 24 samples.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> head, size_t samples) {
    std::vector<uint8_t> bytes;
    for (uint16_t word : head) bytes.insert(bytes.end(), {uint8_t(word), uint8_t(word >> 8)});
    for (size_t i = 0; i < samples; ++i) bytes.insert(bytes.end(), {uint8_t(i), uint8_t(i * 3)});
    return bytes;
}

// The block is sized from the counts and filled with 0x5A first, then the head is written over its
// front, so the counts stay readable and the data after them is a fixed pattern.
std::vector<uint8_t> Parameters(uint32_t count32, uint32_t count16, uint32_t count8) {
    CtsParameterBlock head;
    head.count32A = count32;
    head.count16B = count16;
    head.count8A = count8;
    std::vector<uint8_t> bytes(kCtsParameterHeadSize + head.DataSize(), 0x5A);
    head.Write(bytes.data());
    return bytes;
}

// The images built from this differ just in directory kind and byte order; tables, keys and
// payloads are the same. The last table has an empty key, the others share one of five bytes.
CCTSWriter Template(uint32_t kind) {
    CCTSWriter writer;
    writer.SetVersion("0006");
    writer.SetEntrySize(32);
    writer.Header().directoryKind = kind;
    std::memcpy(writer.Header().name, "a b c", 5);
    const uint8_t key[] = {1, 2, 3, 0, 5};
    writer.AddTable(CTS_LUT3D, key, Words({2, 3, 2}, 24));
    writer.AddTable(CTS_CURVE, key, Words({4, 2}, 4));
    writer.AddTable(CTS_BYTETABLE, key, Words({2, 2}, 2));
    writer.AddTable(CTS_PRINT_CURVE, key, Parameters(2, 3, 5));
    writer.AddTable(CTS_GRAY_CONVERSION, key, Words({1}, 14));
    writer.AddTable(CTS_IEM_PARAMS, {}, Parameters(0, 0, 11));
    return writer;
}

// Built once, on the first call, and shared by later inputs, so callers damage a copy. The index
// is not checked and must be 0 to 2.
const std::vector<uint8_t>& Image(int which) {
    static const std::vector<uint8_t> images[] = {
        Template(0).Write(CtsByteOrder::Native),
        Template(0).Write(CtsByteOrder::Swapped),
        Template(2).Write(CtsByteOrder::Swapped),
    };
    return images[which];
}

// Applies (position, xor) triples from the input to a copy of `image`.
std::vector<uint8_t> Damaged(const std::vector<uint8_t>& image, const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes = image;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        // The two position bytes are little-endian and wrap at the image size, so the image must
        // not be empty. Bytes 05 01 FF invert the byte at 261 in an image longer than that.
        const size_t position = (data[i] | data[i + 1] << 8) % bytes.size();
        bytes[position] ^= data[i + 2];
    }
    // A single leftover byte shortens the image. The remainder is below the size, so at least one
    // byte is left; two leftover bytes do nothing.
    if (size % 3 == 1) bytes.resize(bytes.size() - data[size - 1] % bytes.size());
    return bytes;
}

// The process id keeps fuzzers running side by side from overwriting each other's files.
std::string TemporaryPath(const char* name) {
    return "/tmp/tvra_cts_fuzz_" + std::to_string(getpid()) + "_" + name;
}

// Runs as an exit handler, which takes no arguments, so it builds the paths again from the same
// names.
void RemoveTemporaryFiles() {
    std::remove(TemporaryPath("primary.cts").c_str());
    std::remove(TemporaryPath("override.cts").c_str());
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Fetches every table the directory names, by its own key and by a few
// other requests.
void FetchAll(CCTSDecoder& decoder, const uint8_t* data, size_t size) {
    CtsUsageRecord usage;
    const CtsDirectory directory = decoder.Primary().directory;
    // The limit bounds the time spent on an image whose damaged directory lists very many entries.
    for (size_t i = 0; i < directory.entries.size() && i < 256; ++i) {
        // Stands in as a non-null key pointer when the directory's keys have no width.
        static const uint8_t kNoKey = 0;
        const uint8_t* key = directory.KeyWidth() ? directory.Key(i) : &kNoKey;
        size_t length = 0;
        uint8_t* table = decoder.GetTable(static_cast<int32_t>(directory.entries[i].id), key,
                                          static_cast<int32_t>(directory.KeyWidth()), &usage, &length);
        if (table != nullptr && length > 0) {
            // Touches the end of the table, so that a sanitizer reports a length larger than the
            // allocation.
            volatile uint8_t last = table[length - 1];
            (void)last;
        }
        ReleaseCtsTable(table);
    }
    // Four bytes for the id and at least four for the key. The id is copied out because the input
    // may not be aligned for a 32-bit read.
    if (size >= 8) {
        uint32_t id;
        std::memcpy(&id, data, 4);
        ReleaseCtsTable(decoder.GetTable(static_cast<int32_t>(id), data + 4,
                                         static_cast<int32_t>(size - 4), &usage));
    }
}

// The first byte picks the table id, 9 % 7 = 2 giving CTS_BYTETABLE, and the rest is the payload.
// Its header words are arbitrary, so the round trip must also hold for payloads that are too short
// or inconsistent.
void CheckSwapRoundTrip(const uint8_t* data, size_t size) {
    if (size < 4) return;
    static const uint32_t kIds[] = {CTS_LUT3D, CTS_CURVE, CTS_BYTETABLE, CTS_GRAY_CONVERSION,
                                    CTS_FINEEDGE_GRAY, CTS_FINEEDGE_KCMY, CTS_PRINT_LUT};
    const uint32_t id = kIds[data[0] % (sizeof kIds / sizeof kIds[0])];
    std::vector<uint8_t> payload(data + 1, data + size);
    SwapCtsTable(payload.data(), id, payload.size(), CtsSwapDirection::FromFile);
    SwapCtsTable(payload.data(), id, payload.size(), CtsSwapDirection::ToFile);
    if (std::memcmp(payload.data(), data + 1, payload.size()) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 5;
    ++data;
    --size;
    CCTSDecoder decoder;
    CtsFileInfo info;
    switch (mode) {
        case 0:  // the input itself is the image
            if (decoder.Open(nullptr, data, size, &info, nullptr)) FetchAll(decoder, data, size);
            break;
        case 1:
        case 2: {  // a well-formed image of either byte order, damaged
            // Mode 1 takes image 0, native order, and mode 2 image 1, swapped.
            const std::vector<uint8_t> image = Damaged(Image(mode - 1), data, size);
            if (decoder.Open(nullptr, image.data(), image.size(), &info, nullptr)) {
                FetchAll(decoder, data, size);
            }
            break;
        }
        case 3: {  // a sound colour-table file with a damaged override file
            // Written on the first input of this mode and reused, since it never changes; the exit
            // handler is registered along with it, once.
            static const std::string primary = [] {
                const std::string path = TemporaryPath("primary.cts");
                Save(path, Image(0));
                std::atexit(RemoveTemporaryFiles);
                return path;
            }();
            const std::string override = TemporaryPath("override.cts");
            // Rewritten for each input and closed before Open reads it. Image 2 is in swapped
            // order while the primary is native, so one decoder handles both orders.
            Save(override, Damaged(Image(2), data, size));
            if (decoder.Open(primary.c_str(), nullptr, 0, &info, override.c_str())) {
                FetchAll(decoder, data, size);
            }
            break;
        }
        default:
            CheckSwapRoundTrip(data, size);
            break;
    }
    return 0;
}
