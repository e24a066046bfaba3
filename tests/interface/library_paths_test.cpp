/*
 * Checks how option strings and a small key file become library paths, table paths and a raw
 * image's path and size. ReadPaths sends a string through the decoder and the test peer, covering
 * the whole route, while the limit and key file tests call the path builders and ReadRawSourceFile
 * directly. Tests that need files write them to a temporary directory of their own.
 */
#include "interface/library_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interface/interface_manager_test_peer.h"
#include "interface/string_decoder.h"
#include "support/temp_dir.h"

namespace tvra {
namespace {

using testing::TempDir;

struct ReadResult {
    int32_t result;
    LibraryPaths paths;
    RawSourceInfo raw;
};

// The result starts value-initialised, so an empty path in a check can mean that the reader
// cleared it or never wrote it.
ReadResult ReadPaths(const std::string& text) {
    CStringDecoder decoder;
    decoder.Load(text.c_str());
    ReadResult r{};
    r.result = InterfaceManagerTestPeer::ReadLibraryPaths(&decoder, &r.paths, &r.raw);
    return r;
}

TEST(LibraryPathsTest, DirectoryAndPrefixGiveTheDefaultPaths) {
    struct Case {
        const char* directory;
        const char* library;
        const char* cts;
    };
    // A separator is added only where the directory lacks one, and a trailing backslash counts as
    // one.
    const Case cases[] = {
        {"/lib", "/lib/ABtf.dll", "/lib/ABtv.cts"},
        {"/lib/", "/lib/ABtf.dll", "/lib/ABtv.cts"},
        {"C:\\LIB\\", "C:\\LIB\\ABtf.dll", "C:\\LIB\\ABtv.cts"},
    };
    for (const Case& c : cases) {
        const ReadResult r = ReadPaths(std::string("S_LIBFULLPATH=\"") + c.directory +
                                       "\",S_LIBPREFIXNAME=\"AB\"");
        EXPECT_EQ(r.result, 1);
        EXPECT_STREQ(r.paths.libraryPath, c.library);
        EXPECT_STREQ(r.paths.ctsPath, c.cts);
        // Unlike the other two paths, this one gets no default from directory and prefix.
        EXPECT_STREQ(r.paths.ucsPath, "");
    }
}

TEST(LibraryPathsTest, ExplicitTablePathsAndMissingDirectory) {
    ReadResult r = ReadPaths("S_CTSFULLNAME=\"/t/My.cts\",S_UCSFULLNAME=\"/t/u.ucs\"");
    // The result is 0 for want of a directory, yet the explicit table paths are still delivered.
    EXPECT_EQ(r.result, 0);
    EXPECT_STREQ(r.paths.libraryPath, "");
    EXPECT_STREQ(r.paths.ctsPath, "/t/My.cts");
    EXPECT_STREQ(r.paths.ucsPath, "/t/u.ucs");

    // Without a directory the default table path is the bare file name.
    r = ReadPaths("S_LIBPREFIXNAME=\"AB\"");
    EXPECT_EQ(r.result, 0);
    EXPECT_STREQ(r.paths.ctsPath, "ABtv.cts");
}

TEST(LibraryPathsTest, PathsThatWouldReachTheLimitAreNotBuilt) {
    // The preset text shows that a refused join leaves the destination untouched.
    char destination[kPathCapacity] = "unchanged";
    // directory + prefix + name + 1 reaching 260 is refused.
    const std::string directory(251, 'd');
    // 251 + 2 + 6 + 1 = 260, which just reaches the limit.
    EXPECT_EQ(JoinLibraryPath(directory.c_str(), "AB", "tv.cts", destination), 0);
    EXPECT_STREQ(destination, "unchanged");
    const std::string fits(250, 'd');
    // A null prefix counts as empty: 250 + 0 + 6 + 1 = 257 passes. The written length is also 257,
    // because a separator joins the 250 and the 6. A null directory or name is refused below.
    EXPECT_EQ(JoinLibraryPath(fits.c_str(), nullptr, "tv.cts", destination), 1);
    EXPECT_EQ(std::strlen(destination), 257u);
    EXPECT_EQ(JoinLibraryPath(nullptr, "AB", "x", destination), 0);
    EXPECT_EQ(JoinLibraryPath("/d", "AB", nullptr, destination), 0);

    // directory + prefix + 7 reaching 260 is refused.
    EXPECT_EQ(BuildFilterLibraryPath(destination, std::string(251, 'd').c_str(), "AB"), 0);
    // 250 + 2 + 7 = 259 is the longest sum accepted; with its terminator the path fills all 260
    // characters.
    EXPECT_EQ(BuildFilterLibraryPath(destination, std::string(250, 'd').c_str(), "AB"), 1);
    EXPECT_EQ(std::strlen(destination), 250u + 1 + 2 + 6);
    EXPECT_EQ(BuildFilterLibraryPath(destination, nullptr, "AB"), 0);

    // 253 + 2 + 7 = 262 is over the limit for both default paths. The result is still 1, so a
    // caller has to look for empty paths and not rely on the result.
    const ReadResult r = ReadPaths("S_LIBFULLPATH=\"" + std::string(253, 'd') +
                                   "\",S_LIBPREFIXNAME=\"AB\"");
    EXPECT_EQ(r.result, 1);
    EXPECT_STREQ(r.paths.libraryPath, "");
    EXPECT_STREQ(r.paths.ctsPath, "");
}

TEST(RawSourceFileTest, ReadsTheFourKeys) {
    TempDir dir;
    struct Case {
        const char* contents;
        int32_t result;
        int32_t width;
        int32_t height;
        const char* path;
    };
    // In the third case WIDTH reads 0, 640, then 9 and ends as 640: the first non-zero value
    // stays. In the fourth, the three keys that were found are not reported either.
    const Case cases[] = {
        {"SOURCEFULLPATH=\"/raw\"\nCMYKRAW=\"page.raw\"\nWIDTH=640\nHEIGHT=480\n", 1, 640, 480,
         "/raw/page.raw"},
        // Several keys on one line, comments cut, unquoted values upper-cased.
        {"SOURCEFULLPATH=/raw ; the directory\nCMYKRAW=p.raw,WIDTH=8 # w\nHEIGHT=2", 1, 8, 2,
         "/RAW/P.RAW"},
        // A zero value does not count as found: a later line supplies it.
        {"WIDTH=0\nSOURCEFULLPATH=\"/r\",CMYKRAW=\"x\",HEIGHT=5\nWIDTH=640\nWIDTH=9\n", 1, 640, 5,
         "/r/x"},
        // Missing HEIGHT leaves everything clear.
        {"SOURCEFULLPATH=\"/r\",CMYKRAW=\"x\",WIDTH=5\n", 0, 0, 0, ""},
        {"", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const std::string file = dir.Write("dx.txt", c.contents);
        RawSourceInfo info;
        // Filled with a non-zero pattern so that the zeros and empty path expected on failure
        // prove that the reader cleared the record itself.
        std::memset(&info, 0x55, sizeof info);
        EXPECT_EQ(ReadRawSourceFile(file.c_str(), &info), c.result) << c.contents;
        EXPECT_EQ(info.width, c.width) << c.contents;
        EXPECT_EQ(info.height, c.height) << c.contents;
        EXPECT_STREQ(info.path, c.path) << c.contents;
    }
    RawSourceInfo info;
    // A file that cannot be found gives the same answer as an empty one.
    EXPECT_EQ(ReadRawSourceFile(dir.File("absent.txt").c_str(), &info), 0);
    EXPECT_EQ(info.width, 0);
}

TEST(RawSourceFileTest, PathThatWouldNotFitIsRefused) {
    TempDir dir;
    // Each value fits its field; joined they pass the path limit.
    const std::string directory(200, 'd');
    // 200 + 70 is already 270 before any separator, against a limit of 260.
    const std::string name(70, 'n');
    const std::string file = dir.Write(
        "dx.txt", "SOURCEFULLPATH=\"" + directory + "\"\nCMYKRAW=\"" + name +
                      "\"\nWIDTH=3\nHEIGHT=4\n");
    RawSourceInfo info;
    std::memset(&info, 0x55, sizeof info);
    EXPECT_EQ(ReadRawSourceFile(file.c_str(), &info), 0);
    // Width and height were valid in the file, but a path that does not fit discards them as well.
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.height, 0);
    EXPECT_STREQ(info.path, "");
}

TEST(RawSourceFileTest, DescriptionIsReadFromTheLibraryDirectory) {
    TempDir dir;
    // The option string never names this file: it is found as the prefix TV plus dx.txt inside the
    // library directory.
    dir.Write("TVdx.txt", "SOURCEFULLPATH=\"/src\",CMYKRAW=\"a.raw\",WIDTH=16,HEIGHT=8\n");
    const ReadResult r =
        ReadPaths("S_LIBFULLPATH=\"" + dir.Path().string() + "\",S_LIBPREFIXNAME=\"TV\"");
    // One call both resolves the library paths and loads the raw source description.
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.raw.width, 16);
    EXPECT_EQ(r.raw.height, 8);
    EXPECT_STREQ(r.raw.path, "/src/a.raw");
}

}  // namespace
}  // namespace tvra
