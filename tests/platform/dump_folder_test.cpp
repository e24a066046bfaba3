/*
 * Tries dump folders and file names on the real file system, checking which are accepted and with
 * what permissions they are created. The tests point the shared folder setting at paths inside a
 * temporary directory, attempt to create a file and then inspect the disk. Teardown puts the
 * default folder back.
 */
#include "platform/dump_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace tvra::platform {
namespace {

namespace fs = std::filesystem;

class DumpFolderTest : public ::testing::Test {
protected:
    void TearDown() override { SetDumpFolderForTesting({}); }
    testing::TempDir dir;
};

// Leaves the folder set on return, which the later DumpFolder() check relies on.
bool Creates(const std::string& folder, const char* name) {
    SetDumpFolderForTesting(folder);
    std::FILE* file = CreateDumpFile(name);
    if (file == nullptr) return false;
    std::fputs("x", file);
    std::fclose(file);
    return true;
}

TEST_F(DumpFolderTest, CreatesTheFolderForTheOwnerAlone) {
    const std::string folder = dir.File("GDIRAW");
    ASSERT_TRUE(Creates(folder, "page.bmp"));
    struct stat info {};
    // With lstat, a link in the folder's place would fail the directory check.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder + "/page.bmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(DumpFolder(), folder);
    SetDumpFolderForTesting({});
    EXPECT_EQ(DumpFolder(), "/tmp/GDIRAW");
}

TEST_F(DumpFolderTest, OnlyPlainNamesInsideTheFolder) {
    const std::string folder = dir.File("GDIRAW");
    for (const char* name : {"", ".", "..", "a/b", "../escape"}) {
        EXPECT_FALSE(Creates(folder, name)) << name;
    }
    // "../escape" would land beside the folder, directly in dir.
    EXPECT_FALSE(fs::exists(dir.File("escape")));
}

TEST_F(DumpFolderTest, RefusesLinksAndFoldersOthersCanWrite) {
    const std::string real = dir.File("real");
    fs::create_directory(real);
    ::chmod(real.c_str(), 0700);
    const std::string link = dir.File("link");
    fs::create_directory_symlink(real, link);
    EXPECT_FALSE(Creates(link, "page.bmp"));
    // Still empty, so nothing was written through the link before the refusal.
    EXPECT_TRUE(fs::is_empty(real));

    ::chmod(real.c_str(), 0777);
    EXPECT_FALSE(Creates(real, "page.bmp"));
    ::chmod(real.c_str(), 0700);
    // The same folder is accepted at 0700, so its mode alone caused the refusal.
    EXPECT_TRUE(Creates(real, "page.bmp"));

    // A file that is a link is not followed.
    fs::create_symlink(dir.File("target"), real + "/linked.bmp");
    EXPECT_FALSE(Creates(real, "linked.bmp"));
    EXPECT_FALSE(fs::exists(dir.File("target")));
}

TEST_F(DumpFolderTest, RefusesAnotherUsersFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    const std::string other = dir.File("other");
    fs::create_directory(other);
    ::chmod(other.c_str(), 0700);
    // Only the owner differs from a folder that is accepted.
    ASSERT_EQ(::chown(other.c_str(), 12345, 12345), 0);
    EXPECT_FALSE(Creates(other, "page.bmp"));
}

}  // namespace
}  // namespace tvra::platform
