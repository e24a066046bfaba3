/*
 * Turns a loaded set into the form sent to a printer: entries that do not fit the request's id and
 * key are deleted, the keys of the others are rewritten, and the set is laid out again and written
 * as one image. The image is handed out as it is or spelled in hexadecimal inside PJL commands,
 * and an empty image means failure on both paths. Selection edits the set in place, so each call
 * works on its own load.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "usercolour/ucs_operations.h"

namespace tvra {
namespace {

constexpr uint8_t kPrinterKeyMark = 0x7F;
constexpr size_t kResolutionKeyByte = 1;
constexpr size_t kScreenKeyByte = 8;
constexpr uint32_t kPrinterDirectoryKind = 2;
constexpr size_t kPjlBytesPerLine = 80;

// The selected set's image; empty when nothing of the id is left or the
// writing does not give the laid-out length.
std::vector<uint8_t> PrinterImage(const UCSRequest& request, const UCSTableSource& source) {
    UCSTableSet set = LoadOperationSet(source);
    const auto* key = static_cast<const uint8_t*>(request.word[kUcsWordKey].pointer);
    const uint32_t length =
        SelectUCSPrinterTables(set, static_cast<uint32_t>(request.word[kUcsWordTableId].value), key);
    if (length < 1) return {};
    std::vector<uint8_t> image(length);
    if (WriteUCSTableImage(set, image) != length) return {};
    return image;
}

void Append(std::vector<uint8_t>& text, const char* chars) {
    text.insert(text.end(), chars, chars + std::strlen(chars));
}

}  // namespace

// Filters in one pass that depends on entry order. For a key with resolution 2 and matching
// screens, entries with resolutions 0, 2, 0 leave the first two: the last 0 comes after a specific
// entry and is dropped.
uint32_t SelectUCSPrinterTables(UCSTableSet& set, uint32_t id, const uint8_t* key) {
    if (!set.header || key == nullptr) return 0;
    set.header->directoryKind = kPrinterDirectoryKind;
    uint8_t lastResolution = 0;
    uint8_t lastScreen = 0;
    size_t i = 0;
    while (i < set.Count()) {
        // The layout compares this byte with kUcsNoShareMark, so clearing it gives the kept
        // entries one common value there.
        set.entryAttributes[i][0] = 0;
        uint8_t* entryKey = set.directory.keys.data() + i * kUcsKeyBytes;
        const uint8_t resolution = entryKey[kResolutionKeyByte];
        const uint8_t screen = entryKey[kScreenKeyByte];
        // A generic entry (0) serves only until a specific one has been kept.
        const bool keep = set.directory.entries[i].id == id &&
                          (resolution == key[kResolutionKeyByte] || (resolution == 0 && lastResolution == 0)) &&
                          (screen == key[kScreenKeyByte] || (screen == 0 && lastScreen == 0));
        if (!keep) {
            // Deletion moves the next entry into place i, so i must not advance.
            DeleteUCSEntry(set, i);
            continue;
        }
        lastResolution = resolution;
        lastScreen = screen;
        // The resolution and screen were read above, before these writes erase them from the key.
        entryKey[0] = kPrinterKeyMark;
        entryKey[kResolutionKeyByte] = 0;
        entryKey[kScreenKeyByte] = 0;
        ++i;
    }
    return LayoutUCSTableSet(set);
}

std::vector<uint8_t> FormatUCSPjl(std::span<const uint8_t> image) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::vector<uint8_t> text;
    char line[48];
    // With a 20-digit size the line takes 41 characters including its terminator, so 48 are
    // enough.
    std::snprintf(line, sizeof line, "@PJL SET STARTUCS=%zu\r\n", image.size());
    const size_t lines = (image.size() + kPjlBytesPerLine - 1) / kPjlBytesPerLine;
    // 21 is the fixed text of a data line and 17 the closing command; 200 bytes make 3 lines, so
    // 23 + 63 + 400 + 17 = 503 characters.
    text.reserve(std::strlen(line) + 21 * lines + 2 * image.size() + 17);
    Append(text, line);
    for (size_t start = 0; start < image.size(); start += kPjlBytesPerLine) {
        Append(text, "@PJL SET DATAUCS=\"");
        for (uint8_t byte : image.subspan(start, std::min(kPjlBytesPerLine, image.size() - start))) {
            text.push_back(static_cast<uint8_t>(kHex[byte >> 4]));
            text.push_back(static_cast<uint8_t>(kHex[byte & 15]));
        }
        Append(text, "\"\r\n");
    }
    Append(text, "@PJL SET ENDUCS\r\n");
    return text;
}

int32_t UCSMakePrinterImage(UCSServiceState& state, const UCSRequest& request, const UCSTableSource& source,
                            UCSResult* out) {
    if (out == nullptr) return 0;
    return HandOutUCSResult(state, PrinterImage(request, source), out);
}

int32_t UCSMakePrinterText(UCSServiceState& state, const UCSRequest& request, const UCSTableSource& source,
                           UCSResult* out) {
    if (out == nullptr) return 0;
    const std::vector<uint8_t> image = PrinterImage(request, source);
    if (image.empty()) return 0;
    return HandOutUCSResult(state, FormatUCSPjl(image), out);
}

}  // namespace tvra
