// Paths of the library's files: the filter module, the colour-table file and
// the user-colour-table file, and the raw-source description "dx.txt" that
// can point the colour stage at a raw 8-bit source file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvra {

// Every path field holds at most this many bytes, terminator included.
inline constexpr size_t kPathCapacity = 260;

struct LibraryPaths {
    char libraryPath[kPathCapacity];
    char ctsPath[kPathCapacity];
    char ucsPath[kPathCapacity];
};

struct RawSourceInfo {
    int32_t width;
    int32_t height;
    char path[kPathCapacity];
};

// Writes directory + separator + prefix + "tf.dll". 0 when the directory is
// null or the result would not fit.
int32_t BuildFilterLibraryPath(char* destination, const char* directory, const char* prefix);

// Writes directory + separator + prefix (may be null) + name. The separator is
// '/', left out when the directory already ends in '/' or '\' or is empty.
// 0 (destination unchanged) when the result would not fit or an argument
// other than the prefix is null.
int32_t JoinLibraryPath(const char* directory, const char* prefix, const char* name,
                        char* destination);

// Reads the raw-source description (keys SOURCEFULLPATH, CMYKRAW, WIDTH,
// HEIGHT). 1 when all four were found and the joined source path fits;
// otherwise 0 with the record cleared.
int32_t ReadRawSourceFile(const char* path, RawSourceInfo* info);

}  // namespace tvra
