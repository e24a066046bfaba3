// Feeds damaged user-colour-table files to the table set: the input as an
// image, and as bytes written over a well-formed set in either byte order.
// Every set that loads is written in both orders and must load back with
// the same entries and data, its image summing to the check target; the
// printer selection, its PJL text and the screen composition run on it too,
// and a set is built from it, adjusted, and managed entry by entry.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "colour/cts_writer.h"
#include "usercolour/ucs_operations.h"
#include "usercolour/ucs_table_set.h"

using namespace tvra;

namespace {

std::vector<uint8_t> Template(CtsByteOrder order) {
    CCTSWriter writer;
    writer.SetVersion("0006");
    writer.SetEntrySize(32);
    writer.Header().recordArrayOffset1 = 112 + 32 * 3;
    writer.Header().recordArrayOffset2 = 112 + 96 * 3;
    const uint8_t key[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<uint8_t> curve(4 + 2 * 8);
    curve[0] = 8;
    curve[2] = 2;
    CtsParameterBlock head;
    head.count32A = 2;
    head.count16A = 3;
    head.count8B = 5;
    std::vector<uint8_t> block(kCtsParameterHeadSize + head.DataSize(), 0x33);
    head.Write(block.data());
    writer.AddTable(1, key, curve);
    writer.AddTable(8, key, block);
    writer.AddTable(10, key, block);
    std::vector<uint8_t> records(64 * 6, 0);
    records[64 * 3 + 56] = 2;   // align base of entry 0
    records[64 * 3 + 60] = 16;  // alignment of entry 0
    writer.AddBlock(112 + 32 * 3, records);
    return writer.Write(order);
}

void Check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

// MAKEUCS_BUFF of the image with an adjustment of every base table, then
// the manager opening it and finding, replacing and writing the first entry.
void BuildAndManage(UCSServiceState& state, const std::vector<uint8_t>& image, uint32_t firstId) {
    static const std::vector<int32_t> values(323, 4);
    static const std::vector<uint8_t> preview(17 * 17 * 17 * 3, 0x80);
    UCSRequest build;
    std::memset(&build, 0, sizeof build);
    build.word[0].value = 9;
    build.word[11].pointer = values.data();
    build.word[17].value = image[8] & 1 ? 0 : 5;
    build.word[20].pointer = "fuzz";
    build.word[21].half[0] = 17;
    build.word[21].half[1] = 3;
    build.word[22].half[0] = 1;
    build.word[23].pointer = preview.data();
    build.word[24].pointer = image.data();
    build.word[25].value = static_cast<int32_t>(image.size());
    UCSResult result{};
    if (UCSMakeUCS(state, build, UCSSourceOfWords(build, 24, 25), &result) > 0) {
        Check(result.size == static_cast<int32_t>(state.resultBytes.size()));
        Check(UcsImageSum(state.resultBytes) == UCS_CHECKSUM_TARGET);
    }
    UCSManagerArgs args{&build, &result};
    UCSManagerBuff(state, &args, 1);
    const uint8_t key[20] = {};
    UCSRequest entry;
    std::memset(&entry, 0, sizeof entry);
    entry.word[0].value = static_cast<int32_t>(firstId);
    entry.word[1].pointer = key;
    entry.word[2].value = 5;
    entry.word[3].pointer = image.data();
    entry.word[4].value = static_cast<int32_t>(image.size());
    args.request = &entry;
    UCSManagerBuff(state, &args, 2);
    UCSManagerBuff(state, &args, 3);
    if (UCSManagerBuff(state, &args, 4) > 0) Check(UcsImageSum(state.resultBytes) == UCS_CHECKSUM_TARGET);
}

void Exercise(const std::vector<uint8_t>& image) {
    UCSTableSet set;
    if (LoadUCSTableSetBuff(image.data(), set, image.size()) == 0) {
        Check(set.Count() == 0 || std::memcmp(image.data() + 12, "tvra", 4) != 0);
        return;
    }
    // Alignments may ask for up to 4 GiB of padding, which is valid but
    // too slow to write on every run.
    if (set.header->fileLength > 16 * image.size() + 65536) return;
    for (CtsByteOrder order : {CtsByteOrder::Native, CtsByteOrder::Swapped}) {
        std::vector<uint8_t> written(set.header->fileLength);
        Check(WriteUCSTableFile(set, written, order) == written.size());
        Check(UcsImageSum(written) == UCS_CHECKSUM_TARGET);
        UCSTableSet again;
        Check(LoadUCSTableSetBuff(written.data(), again, written.size()) == written.size());
        Check(again.Count() == set.Count());
        for (size_t i = 0; i < set.Count(); ++i) {
            Check(again.directory.entries[i].length == set.directory.entries[i].length);
            Check(again.entryData[i].data == set.entryData[i].data);
        }
    }
    UCSRequest request;
    std::memset(&request, 0, sizeof request);
    const uint8_t key[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    request.word[0].value = 7;
    request.word[1].pointer = key;
    request.word[2].value = 9;
    request.word[3].pointer = image.data();
    request.word[4].value = static_cast<int32_t>(image.size());
    UCSServiceState state;
    UCSResult result{};
    UCSFetchTable(state, request, UCSSourceOfRequest(request), true, &result);
    request.word[0].value = static_cast<int32_t>(set.directory.entries[0].id);
    if (UCSMakePrinterText(state, request, UCSSourceOfRequest(request), &result) != 0) {
        Check(result.size == static_cast<int32_t>(state.resultBytes.size()));
    }
    BuildAndManage(state, image, set.directory.entries[0].id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    Exercise(std::vector<uint8_t>(data, data + size));
    // The rest written over a good set from the offset the first two bytes give.
    const CtsByteOrder order = data[0] & 1 ? CtsByteOrder::Swapped : CtsByteOrder::Native;
    std::vector<uint8_t> image = Template(order);
    const size_t at = (size_t{data[0]} << 8 | data[1]) % image.size();
    for (size_t k = 2; k < size && at + k - 2 < image.size(); ++k) image[at + k - 2] = data[k];
    Exercise(image);
    return 0;
}
