/*
 * Sends one request to the library and reports the outcome on the console. The key and the
 * optional image file are decoded first, so a bad argument ends the run before a handle exists.
 * The request is then laid out in numbered words in one of two forms, chosen by the sign of kind:
 * a building request when it is zero or more, a table lookup by id and key when it is negative.
 * After processing, any returned bytes can be saved, and the handle is released last.
 */
#include "table_request.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "tvra.h"

namespace driver {
namespace {

// Takes two digits per byte, so "0aff" gives 10 and 255. An empty string yields an empty vector
// rather than nullopt, so a request without a key still goes ahead.
std::optional<std::vector<uint8_t>> DecodeHex(const std::string& digits) {
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        unsigned value = 0;
        // The width of 2 stops the scan from running on into the digits of the next byte.
        if (std::sscanf(digits.c_str() + i, "%2x", &value) != 1) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

// The request word that points to each kind's parameter values.
constexpr int kVectorWord[] = {8, 9, 1, 2, 3, 5, 4, 6, 7, 11, 10, 0, 12, 13, 14, 15, 16, 16};
constexpr size_t kMostValues = 323;

// The 17x17x17 RGB table that maps every node to its own grid colour.
std::vector<uint8_t> IdentityPreview() {
    std::vector<uint8_t> table;
    for (int n = 0; n < 17 * 17 * 17; ++n) {
        // The first channel varies slowest: n = 300 gives indices 1, 0, 11 and bytes 16, 0, 176.
        // Index 16 would give 256, which the cast would wrap to 0, hence the cap at 255.
        for (int index : {n / 289, (n / 17) % 17, n % 17}) table.push_back(static_cast<uint8_t>(std::min(16 * index, 255)));
    }
    return table;
}

}  // namespace

int RunTableRequest(const TableRequest& request) {
    const std::optional<std::vector<uint8_t>> key = DecodeHex(request.keyHex);
    if (!key) {
        std::fprintf(stderr, "--key %s: not an even number of hexadecimal digits\n", request.keyHex.c_str());
        return 2;
    }
    std::vector<uint8_t> image;
    if (!request.imagePath.empty()) {
        std::ifstream file(request.imagePath, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "%s: cannot be read\n", request.imagePath.c_str());
            return 2;
        }
        image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Printer forms read key bytes 1 and 8, whatever length is given.
    std::vector<uint8_t> keyBytes = *key;
    // Taken before the padding below, so the library is told the length given and not the padded
    // one.
    const int32_t keyLength = static_cast<int32_t>(keyBytes.size());
    keyBytes.resize(std::max<size_t>(keyBytes.size(), 20), 0);

    std::printf("creation string:   %s\n", request.creation.c_str());
    HandleInfo info{};
    void* handle = TVRA_CreateHandle(request.creation.c_str(), &info);
    if (handle == nullptr) {
        std::printf("TVRA_CreateHandle failed\n");
        return 1;
    }
    UCSRequest words;
    std::memset(&words, 0, sizeof words);
    std::vector<int32_t> values = request.values;
    // Shorter lists are filled with zeros and longer ones cut. The resize must come before data()
    // is taken, since it can move the storage.
    values.resize(kMostValues, 0);
    const std::vector<uint8_t> preview = IdentityPreview();
    static const char kSetName[] = "stand-in";
    if (request.kind >= 0) {
        words.word[0].value = request.kind;
        // A kind past the end of the table is still sent, but without a pointer to its values.
        if (request.kind < static_cast<int32_t>(std::size(kVectorWord))) {
            words.word[kVectorWord[request.kind]].pointer = values.data();
        }
        words.word[17].value = request.baseId;
        words.word[20].pointer = kSetName;
        words.word[21].half[0] = 17;
        words.word[21].half[1] = 3;
        words.word[22].half[0] = 1;
        words.word[23].pointer = preview.data();
        words.word[24].pointer = image.empty() ? nullptr : image.data();
        words.word[25].value = static_cast<int32_t>(image.size());
    } else {
        words.word[0].value = static_cast<int32_t>(request.tableId);
        words.word[1].pointer = keyBytes.data();
        words.word[2].value = keyLength;
        words.word[3].pointer = image.empty() ? nullptr : image.data();
        words.word[4].value = static_cast<int32_t>(image.size());
    }
    UCSResult result{0, nullptr};
    const int32_t returned = TVRA_Process(handle, TVRA_MODE_SUBSERVICE, &words, &result);
    if (request.kind >= 0) {
        std::printf("TVRA_Process mode 1, kind %d: %d, %d bytes returned\n", request.kind, returned,
                    returned != 0 ? result.size : 0);
    } else {
        std::printf("TVRA_Process mode 1, table %lld: %d, %d bytes returned\n",
                    static_cast<long long>(request.tableId), returned, returned != 0 ? result.size : 0);
    }
    int status = returned != 0 ? 0 : 1;
    if (returned != 0 && !request.outputPath.empty()) {
        std::FILE* out = std::fopen(request.outputPath.c_str(), "wb");
        if (out == nullptr || std::fwrite(result.data, 1, static_cast<size_t>(result.size), out) !=
                                  static_cast<size_t>(result.size)) {
            std::fprintf(stderr, "%s: cannot be written\n", request.outputPath.c_str());
            // A failed write turns a successful request into status 2, yet control still reaches
            // the release below.
            status = 2;
        }
        if (out != nullptr) std::fclose(out);
    }
    std::printf("TVRA_ReleaseHandle: %d\n", TVRA_ReleaseHandle(handle));
    return status;
}

}  // namespace driver
