/*
 * Reads JBIG streams back with libjbig, either in this process or through the jbgtopbm command, so
 * that an encoder can be judged by code other than its own. Both ways complement the result,
 * because libjbig uses 1 for black and the planes here use 1 for white. A stream that cannot be
 * decoded gives nothing.
 */
#include "output/compress/jbig_judges.h"

#include "output/compress/pbm_image.h"

extern "C" {
#include <jbig.h>
}
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace tvra::testing {
namespace {

std::string TempPath(const char* stem) {
    const char* root = std::getenv("TVRA_TEST_TMP");
    std::string path = std::string(root != nullptr ? root : "/tmp") + "/" + stem + "-XXXXXX";
    // mkstemp replaces the X's in place and creates the file, which reserves the name; the caller
    // has to remove it. An empty string means that failed.
    const int fd = mkstemp(path.data());
    if (fd >= 0) close(fd);
    return fd >= 0 ? path : std::string();
}

void Complement(std::vector<uint8_t>& bytes) {
    for (auto& b : bytes) b = static_cast<uint8_t>(~b);
}

}  // namespace

std::optional<JbigPlane> DecodeJbigWithLibjbig(const std::vector<uint8_t>& stream) {
    jbg_dec_state state;
    jbg_dec_init(&state);
    std::vector<uint8_t> copy = stream;
    size_t used = 0;
    const int result = jbg_dec_in(&state, copy.data(), copy.size(), &used);
    std::optional<JbigPlane> plane;
    // Bytes left over after the image count as a failure too, so a stream with a surplus tail is
    // not accepted.
    if (result == JBG_EOK && used == copy.size()) {
        JbigPlane out;
        out.width = static_cast<uint32_t>(jbg_dec_getwidth(&state));
        out.height = static_cast<uint32_t>(jbg_dec_getheight(&state));
        const uint8_t* image = jbg_dec_getimage(&state, 0);
        // The image belongs to the decoder state and has to be copied before jbg_dec_free.
        out.bytes.assign(image, image + jbg_dec_getsize(&state));
        Complement(out.bytes);
        plane = out;
    }
    jbg_dec_free(&state);
    return plane;
}

std::optional<JbigPlane> DecodeJbigWithJbgtopbm(const std::vector<uint8_t>& stream) {
    const std::string in = TempPath("jbig");
    const std::string out = TempPath("pbm");
    if (in.empty() || out.empty()) return std::nullopt;
    {
        // The inner scope closes the file, so that its bytes are written out before the command
        // opens it.
        std::ofstream file(in, std::ios::binary);
        file.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    }
    const std::string command = "jbgtopbm " + in + " " + out + " 2>/dev/null";
    const int status = std::system(command.c_str());
    std::optional<JbigPlane> plane;
    std::ifstream file(out, std::ios::binary);
    const std::vector<uint8_t> pbm((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Both files are removed before the result is judged, so a failed decode leaves none behind.
    std::remove(in.c_str());
    std::remove(out.c_str());
    const auto image = ParsePbm(pbm);
    if (status != 0 || !image) return std::nullopt;
    plane = JbigPlane{image->width, image->height, image->raster};
    Complement(plane->bytes);
    return plane;
}

}  // namespace tvra::testing
