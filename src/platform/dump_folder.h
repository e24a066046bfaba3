// The folder that debug dumps are written to: by default a private folder
// GDIRAW under /tmp, created for the user alone. A folder that is a link or
// belongs to another user, or that others may write to, is refused; files
// are created in it without following links.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tvra::platform {

// Opens a new (or truncated) file `name` in the dump folder for binary
// writing; null when the folder cannot be used or the name is not a plain
// file name.
std::FILE* CreateDumpFile(std::string_view name);

// The folder dumps go to.
std::string DumpFolder();

// Test seam: points the dumps at another folder; empty restores the default.
void SetDumpFolderForTesting(std::string folder);

}  // namespace tvra::platform
