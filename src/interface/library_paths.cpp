/*
 * Turns the directory and name prefix from a decoded parameter string into file paths, and loads
 * the raw-source description kept under the same prefix. ReadLibraryPaths drives the work: it has
 * the filter path built, joins the description's path and, when the caller passes a record, hands
 * that path to ReadRawSourceFile. Both path builders check the total length before printing, so a
 * path is written whole or not at all.
 */
#include "interface/library_paths.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "interface/interface_manager.h"
#include "interface/string_decoder.h"

namespace tvra {
namespace {

// Longest line that one read of the description file takes; a longer line
// continues as the next one.
constexpr int kDescriptionLineLength = 4095;

// An empty directory gets no separator, since a leading '/' would turn a relative name into one at
// the root.
bool NeedsSeparator(const char* directory) {
    const size_t length = std::strlen(directory);
    if (length == 0) return false;
    const char last = directory[length - 1];
    return last != '/' && last != '\\';
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int32_t BuildFilterLibraryPath(char* destination, const char* directory, const char* prefix) {
    if (destination == nullptr || directory == nullptr) return 0;
    if (prefix == nullptr) prefix = "";
    // The 7 covers a separator and the six characters of "tf.dll". A directory and prefix of 252
    // characters together make at most 259, which leaves one byte for the terminator; 253 are
    // refused even when no separator is needed.
    if (std::strlen(directory) + std::strlen(prefix) + 7 >= kPathCapacity) return 0;
    std::snprintf(destination, kPathCapacity, "%s%s%stf.dll", directory,
                  NeedsSeparator(directory) ? "/" : "", prefix);
    return 1;
}

int32_t JoinLibraryPath(const char* directory, const char* prefix, const char* name,
                        char* destination) {
    if (directory == nullptr || name == nullptr || destination == nullptr) return 0;
    if (prefix == nullptr) prefix = "";
    if (std::strlen(directory) + std::strlen(prefix) + std::strlen(name) + 1 >= kPathCapacity) {
        return 0;
    }
    std::snprintf(destination, kPathCapacity, "%s%s%s%s", directory,
                  NeedsSeparator(directory) ? "/" : "", prefix, name);
    return 1;
}

int32_t ReadRawSourceFile(const char* path, RawSourceInfo* info) {
    if (info == nullptr) return 0;
    *info = RawSourceInfo{};
    if (path == nullptr) return 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) return 0;

    char directory[kPathCapacity] = {};
    char fileName[kPathCapacity] = {};
    int32_t width = 0;
    int32_t height = 0;
    char line[kDescriptionLineLength + 1];
    while (std::fgets(line, sizeof line, file.get()) != nullptr) {
        // Without a comment character strcspn returns the full length, and this only rewrites the
        // terminator.
        line[std::strcspn(line, ";#")] = '\0';  // comments run to the end of the line
        CStringDecoder decoder;
        if (decoder.Load(line) == 0) continue;
        // The first line that supplies a key wins.
        if (directory[0] == '\0') decoder.GetString("SOURCEFULLPATH", directory, sizeof directory);
        if (fileName[0] == '\0') decoder.GetString("CMYKRAW", fileName, sizeof fileName);
        // Zero doubles as "not found yet", so a line that gives 0 leaves the key open to later
        // lines.
        if (width == 0) decoder.GetNumber("WIDTH", &width);
        if (height == 0) decoder.GetNumber("HEIGHT", &height);
    }
    if (directory[0] == '\0' || fileName[0] == '\0' || width == 0 || height == 0) return 0;
    // A joined path that would not fit leaves the record cleared.
    if (JoinLibraryPath(directory, nullptr, fileName, info->path) == 0) return 0;
    info->width = width;
    info->height = height;
    return 1;
}

int32_t CInterfaceManager::ReadLibraryPaths(const CStringDecoder* decoder, LibraryPaths* paths,
                                            RawSourceInfo* rawSource) {
    if (decoder == nullptr || paths == nullptr) return 0;
    *paths = LibraryPaths{};
    char directory[kPathCapacity] = {};
    char prefix[kPathCapacity] = {};
    decoder->GetString("S_LIBFULLPATH", directory, sizeof directory);
    decoder->GetString("S_LIBPREFIXNAME", prefix, sizeof prefix);

    int32_t result = 0;
    if (directory[0] != '\0' && prefix[0] != '\0') {
        BuildFilterLibraryPath(paths->libraryPath, directory, prefix);
        char descriptionPath[kPathCapacity] = {};
        if (JoinLibraryPath(directory, prefix, "dx.txt", descriptionPath) && rawSource != nullptr) {
            ReadRawSourceFile(descriptionPath, rawSource);
        }
        // Reports that both keys were given, not that the files exist or the paths fit; a filter
        // path that is too long stays empty.
        result = 1;
    }
    // Without an explicit name the path is derived: "C:/lib" and "ab" give "C:/lib/abtv.cts". The
    // result does not depend on this step.
    if (decoder->GetString("S_CTSFULLNAME", paths->ctsPath, sizeof paths->ctsPath) == 0) {
        JoinLibraryPath(directory, prefix, "tv.cts", paths->ctsPath);
    }
    decoder->GetString("S_UCSFULLNAME", paths->ucsPath, sizeof paths->ucsPath);
    return result;
}

}  // namespace tvra
