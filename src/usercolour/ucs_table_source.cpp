/*
 * Builds a source from a file path or a request's image and size words and loads a fresh set from
 * it. A path wins over an image, and the loaders' results are dropped.
 */
#include "platform/filler_bytes.h"
#include "usercolour/ucs_operations.h"

namespace tvra {

UCSTableSource UCSSourceOfPath(const char* path) { return {path, nullptr, 0}; }

UCSTableSource UCSSourceOfWords(const UCSRequest& request, int imageWord, int sizeWord) {
    const int32_t size = request.word[sizeWord].value;
    // A negative size becomes 0, because casting -1 straight to size_t would give a huge length.
    return {nullptr, static_cast<const uint8_t*>(request.word[imageWord].pointer),
            size > 0 ? static_cast<size_t>(size) : 0};
}

UCSTableSource UCSSourceOfRequest(const UCSRequest& request) {
    return UCSSourceOfWords(request, kUcsWordImage, kUcsWordImageSize);
}

UCSTableSet LoadOperationSet(const UCSTableSource& source) {
    platform::SeedFillerBytesFromClock();
    UCSTableSet set;
    if (source.path != nullptr) {
        LoadUCSTableSet(set, source.path);
    } else {
        LoadUCSTableSetBuff(source.image, set, source.imageSize);
    }
    return set;
}

}  // namespace tvra
