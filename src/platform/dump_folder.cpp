/*
 * Creates a dump file in two steps: the folder is opened and checked through its descriptor, then
 * the file is opened relative to that descriptor, so the folder that was checked is the one used
 * even if its path changes in between. A refused name or a failed open gives a null stream.
 */
#include "platform/dump_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tvra::platform {
namespace {

constexpr const char* kDefaultDumpFolder = "/tmp/GDIRAW";

std::string& FolderOverride() {
    static std::string folder;
    return folder;
}

bool IsPlainFileName(std::string_view name) {
    // The explicit length 2 keeps the NUL in the search set; a name with a NUL inside would be cut
    // short by c_str() in openat.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// Opens the folder, creating it owner-only when missing; -1 when it is a
// link, not a directory, another user's, or writable by others.
int OpenFolder(const std::string& folder) {
    // A folder that already exists is no failure here; its owner and mode are checked below.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) return -1;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string DumpFolder() {
    return FolderOverride().empty() ? std::string(kDefaultDumpFolder) : FolderOverride();
}

void SetDumpFolderForTesting(std::string folder) { FolderOverride() = std::move(folder); }

std::FILE* CreateDumpFile(std::string_view name) {
    if (!IsPlainFileName(name)) return nullptr;
    const int folder = OpenFolder(DumpFolder());
    if (folder < 0) return nullptr;
    const std::string file(name);
    const int fd = ::openat(folder, file.c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
    ::close(folder);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, "wb");
    // fdopen takes over the descriptor only when it succeeds, so a failure has to close it here.
    if (stream == nullptr) ::close(fd);
    return stream;
}

}  // namespace tvra::platform
