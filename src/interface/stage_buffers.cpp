// The library's stage buffers and line-tag buffer: their reuse policy and
// the per-filter slices of processing mode 4.
#include <cstring>
#include <limits>

#include "interface/interface_manager.h"

namespace tvra {
namespace {

constexpr uint8_t kBlank = 0xFF;
constexpr uint8_t kLineTagInitial = 4;

// Frees the old block before trying the new size, so a refused size or failed allocation leaves
// the buffer empty, and pointers handed out earlier are invalid either way.
bool ReplaceBuffer(StageBuffer& buffer, int64_t size) {
    ReleaseStageBuffer(buffer);
    if (size <= 0 || static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max()) return false;
    buffer.data = AllocateBandMemory(static_cast<size_t>(size));
    if (buffer.data == nullptr) return false;
    buffer.size = static_cast<size_t>(size);
    return true;
}

// Slice `index` of `size` bytes, or null when it does not lie in the buffer.
uint8_t* SliceOf(const StageBuffer& buffer, int64_t size, int64_t index) {
    if (buffer.data == nullptr || size <= 0 || index < 0) return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(size);
    const uint64_t slices = static_cast<uint64_t>(index) + 1;
    // Dividing instead of multiplying keeps a large index from overflowing. With 100 bytes and
    // slices of 30, 100 / 30 = 3, so indexes 0 to 2 pass and index 3, which needs 4 slices, gives
    // null.
    if (bytes > buffer.size || slices > buffer.size / bytes) return nullptr;
    return buffer.data + bytes * static_cast<uint64_t>(index);
}

}  // namespace

StageBuffer* CInterfaceManager::StageBufferOf(int32_t stage) {
    if (stage < kStageEmpty || stage > kStageHalftone) return nullptr;
    return &stageBuffers_[stage - kStageEmpty];
}

int32_t CInterfaceManager::PrepareStageBuffer(int32_t stage, BandDescriptor* band) {
    if (band == nullptr) return 0;
    // Cleared before the checks so that a band that fails them does not keep an old pointer.
    band->data = nullptr;
    StageBuffer* buffer = StageBufferOf(stage);
    if (buffer == nullptr || band->bufferSize <= 0) return 0;
    const size_t size = static_cast<size_t>(band->bufferSize);
    // A block that is large enough is kept, so the buffer only grows here, and buffer->size may
    // exceed what this band asked for.
    if ((buffer->data == nullptr || buffer->size < size) && !ReplaceBuffer(*buffer, size)) return 0;
    // Blanks the requested bytes only; the rest of a larger reused block keeps its old contents.
    std::memset(buffer->data, kBlank, size);
    band->data = buffer->data;
    return 1;
}

// Unlike PrepareStageBuffer this replaces the block even when the old one would do, and leaves the
// contents undefined; GetStageBufferSlice blanks each slice as it is fetched.
uint8_t* CInterfaceManager::AllocateStageBuffer(int32_t stage, int64_t size) {
    StageBuffer* buffer = StageBufferOf(stage);
    if (buffer == nullptr || !ReplaceBuffer(*buffer, size)) return nullptr;
    return buffer->data;
}

uint8_t* CInterfaceManager::AllocateLineTags(int64_t size) {
    if (!ReplaceBuffer(lineTagBuffer_, size)) return nullptr;
    std::memset(lineTagBuffer_.data, kLineTagInitial, lineTagBuffer_.size);
    return lineTagBuffer_.data;
}

uint8_t* CInterfaceManager::GetLineTagSlice(int64_t size, int64_t index) {
    uint8_t* slice = SliceOf(lineTagBuffer_, size, index);
    // Fetching resets the slice, so asking for the same index again wipes the tags written to it.
    if (slice != nullptr) std::memset(slice, kLineTagInitial, static_cast<size_t>(size));
    return slice;
}

uint8_t* CInterfaceManager::GetStageBufferSlice(int32_t stage, int64_t size, int64_t index) {
    const StageBuffer* buffer = StageBufferOf(stage);
    if (buffer == nullptr) return nullptr;
    uint8_t* slice = SliceOf(*buffer, size, index);
    if (slice != nullptr) std::memset(slice, kBlank, static_cast<size_t>(size));
    return slice;
}

}  // namespace tvra
