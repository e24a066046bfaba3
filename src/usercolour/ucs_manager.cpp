// The table-set manager: one set, opened from a memory image with the base
// tables of a base id, the record and the preview table, kept in the
// service state between calls, read table by table, edited and written out.
#include <cstring>
#include <memory>

#include "usercolour/ucs_operations.h"

namespace tvra {
namespace {

enum UCSManagerSubCommand : int32_t { kManagerOpen = 1, kManagerFind = 2, kManagerReplace = 3, kManagerWrite = 4 };

constexpr size_t kResolutionKeyByte = 1;
constexpr size_t kObjectKeyByte = 4;
constexpr size_t kShapeTestBytes = 34;  // parameter-block head and the three shape words

const uint8_t* RequestKey(const UCSRequest& request) {
    return static_cast<const uint8_t*>(request.word[kUcsWordKey].pointer);
}

// The managed entry of the request's id and key, or -1.
int32_t FindManaged(const UCSTableSet& set, const UCSRequest& request) {
    return FindUCSEntry(set, static_cast<uint32_t>(request.word[kUcsWordTableId].value), RequestKey(request),
                        request.word[kUcsWordKeyLength].value);
}

// Whether the entry's key byte equals the request's exactly (an entry's 0 is
// no wildcard here); a byte past the request's key length counts as 0.
bool SameKeyByte(const UCSTableSet& set, int32_t index, const UCSRequest& request, size_t byte) {
    const int32_t keyLength = request.word[kUcsWordKeyLength].value;
    const uint8_t requested =
        keyLength > 0 && byte < static_cast<size_t>(keyLength) ? RequestKey(request)[byte] : 0;
    return set.directory.Key(static_cast<size_t>(index))[byte] == requested;
}

int32_t Open(UCSServiceState& state, const UCSRequest* request) {
    if (request == nullptr || UCSRecordKind(*request) < 0) return 0;
    state.managed.reset();
    state.managed = std::make_unique<UCSTableSet>(
        LoadOperationSet(UCSSourceOfWords(*request, kUcsWordBuildImage, kUcsWordBuildImageSize)));
    UCSTableSet& opened = *state.managed;
    const int32_t k = SelectUCSBaseTables(static_cast<const char*>(request->word[kUcsWordName].pointer), opened,
                                          request->word[kUcsWordBaseId].value);
    if (k < 1) return 0;
    return static_cast<int32_t>(StoreRecordAndPreview(opened, k, *request));
}

int32_t Find(UCSServiceState& state, const UCSRequest* request, UCSResult* out) {
    if (request == nullptr || out == nullptr || !state.managed) return 0;
    const UCSTableSet& set = *state.managed;
    const int32_t index = FindManaged(set, *request);
    if (index < 0 || !SameKeyByte(set, index, *request, kResolutionKeyByte) ||
        !SameKeyByte(set, index, *request, kObjectKeyByte)) {
        return 0;
    }
    uint32_t length = 0;
    const uint8_t* data = GetUCSEntryData(set, static_cast<size_t>(index), &length);
    if (data == nullptr || length == 0) return 0;
    return HandOutUCSResult(state, std::vector<uint8_t>(data, data + length), out) > 0 ? 1 : 0;
}

int32_t Replace(UCSServiceState& state, const UCSRequest* request) {
    if (request == nullptr || !state.managed) return 0;
    UCSTableSet& set = *state.managed;
    const int32_t index = FindManaged(set, *request);
    if (index < 0 || !SameKeyByte(set, index, *request, kObjectKeyByte)) return 0;
    const auto* newData = static_cast<const uint8_t*>(request->word[kUcsWordNewData].pointer);
    const int32_t newLength = request->word[kUcsWordNewLength].value;
    const std::vector<uint8_t>& current = set.entryData[static_cast<size_t>(index)].data;
    // Only a table of the same shape replaces one.
    if (newData == nullptr || newLength < static_cast<int32_t>(kShapeTestBytes) || current.size() < kShapeTestBytes ||
        std::memcmp(current.data(), newData, kShapeTestBytes) != 0) {
        return 0;
    }
    return static_cast<int32_t>(ReplaceUCSEntryData(set, static_cast<size_t>(index), newData, newLength));
}

int32_t Write(UCSServiceState& state, UCSResult* out) {
    if (out == nullptr || !state.managed || !state.managed->header) return 0;
    return HandOutUCSSetImage(state, *state.managed, state.managed->header->fileLength, out);
}

}  // namespace

int32_t UCSManagerBuff(UCSServiceState& state, const UCSManagerArgs* arguments, int32_t subCommand) {
    if (arguments == nullptr) return 0;
    switch (subCommand) {
        case kManagerOpen: return Open(state, arguments->request);
        case kManagerFind: return Find(state, arguments->request, arguments->result);
        case kManagerReplace: return Replace(state, arguments->request);
        case kManagerWrite: return Write(state, arguments->result);
        default: return 0;
    }
}

}  // namespace tvra
