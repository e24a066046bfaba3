/*
 * Puts JPEG streams through libjpeg and the djpeg program, and builds reference streams with
 * libjpeg's encoder from the tables in jpeg_tables.h. Decoding installs its own error callbacks: a
 * fatal error jumps back and becomes nullopt, while warnings are counted and returned with the
 * pixels. Encoding keeps libjpeg's default handler, which ends the process on a fatal error. The
 * djpeg check passes data through files in a temporary folder and reads the result only after a
 * zero exit status and an empty log.
 */
#include "output/compress/jpeg/jpeg_judge.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <jpeglib.h>

#include "output/compress/jpeg/jpeg_tables.h"

namespace tvra::testing {

namespace {

struct JudgeErrors {
    // Must stay the first member: libjpeg hands the callbacks a pointer to this manager, and they
    // cast it back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int warnings = 0;
};

void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<JudgeErrors*>(info->err)->jump, 1); }

void OnMessage(j_common_ptr info, int level) {
    // libjpeg passes a negative level for warnings about damaged data; trace messages have levels
    // from 0 up and are dropped.
    if (level < 0) {
        ++reinterpret_cast<JudgeErrors*>(info->err)->warnings;
    }
}

std::string TempPath(const std::string& name) {
    const char* folder = std::getenv("TVRA_TEST_TMP");
    std::string path = folder != nullptr ? folder : "/tmp";
    std::system(("mkdir -p '" + path + "'").c_str());
    return path + "/" + name;
}

}  // namespace

std::optional<DecodedJpeg> DecodeWithLibjpeg(const std::vector<uint8_t>& jpeg) {
    jpeg_decompress_struct info{};
    JudgeErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnError;
    errors.manager.emit_message = OnMessage;
    DecodedJpeg decoded;
    // Has to run before the first libjpeg call that can fail, since OnError jumps here. The zeroed
    // `info` lets the destroy call work even if creation itself failed.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    decoded.width = static_cast<int>(info.output_width);
    decoded.height = static_cast<int>(info.output_height);
    decoded.components = info.output_components;
    decoded.pixels.resize(static_cast<size_t>(decoded.width) * decoded.height * decoded.components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = decoded.pixels.data() +
                       static_cast<size_t>(info.output_scanline) * decoded.width * decoded.components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // Read after the finish call, which still consumes data up to the end marker and can add
    // warnings.
    decoded.warnings = errors.warnings;
    jpeg_destroy_decompress(&info);
    return decoded;
}

std::vector<uint8_t> EncodeWithLibjpeg(const std::vector<uint8_t>& pixels, int width, int height,
                                       int components, int tableSet, bool subsampled, int restartRows) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates and grows the memory with malloc, so it is released
    // with free below, after the copy.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    unsigned int luminance[64];
    unsigned int chrominance[64];
    for (int i = 0; i < 64; ++i) {
        luminance[i] = kJpegLuminanceQuant[tableSet][i];
        chrominance[i] = kJpegChrominanceQuant[tableSet][i];
    }
    // Comes after jpeg_set_defaults, which would overwrite the tables and sampling factors. Scale
    // 100 leaves the entries as they are, and TRUE limits them to 255 for baseline.
    jpeg_add_quant_table(&info, 0, luminance, 100, TRUE);
    jpeg_add_quant_table(&info, 1, chrominance, 100, TRUE);
    if (components == 3) {
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = subsampled ? 2 : 1;
        info.comp_info[1].h_samp_factor = info.comp_info[1].v_samp_factor = 1;
        info.comp_info[2].h_samp_factor = info.comp_info[2].v_samp_factor = 1;
    }
    info.restart_in_rows = restartRows;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&info, TRUE);
    JSAMPROW rows[64];
    while (info.next_scanline < info.image_height) {
        // Up to 64 rows go in per call; a height of 150 gives 64, 64 and 22.
        const JDIMENSION count = std::min<JDIMENSION>(64, info.image_height - info.next_scanline);
        for (JDIMENSION i = 0; i < count; ++i) {
            rows[i] = const_cast<uint8_t*>(pixels.data()) +
                      static_cast<size_t>(info.next_scanline + i) * width * components;
        }
        jpeg_write_scanlines(&info, rows, count);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return jpeg;
}

double Psnr(const std::vector<uint8_t>& source, const std::vector<uint8_t>& decoded) {
    double squared = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const double d = static_cast<double>(source[i]) - decoded[i];
        squared += d * d;
    }
    // Equal images would divide by zero below, so they get a fixed 99 dB. For comparison, an error
    // of 1 in every sample gives about 48.1 dB.
    if (squared == 0) {
        return 99.0;
    }
    const double mean = squared / static_cast<double>(source.size());
    return 10.0 * std::log10(255.0 * 255.0 / mean);
}

std::string DjpegHeader(const std::vector<uint8_t>& jpeg, const std::string& name) {
    const std::string input = TempPath(name + ".jpg");
    const std::string output = TempPath(name + ".pnm");
    const std::string messages = TempPath(name + ".log");
    {
        // The enclosing block closes the stream, so the bytes are written out before djpeg opens
        // the file.
        std::ofstream file(input, std::ios::binary);
        file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
    const std::string command = "djpeg -outfile '" + output + "' '" + input + "' 2>'" + messages + "'";
    const int status = std::system(command.c_str());
    std::ifstream log(messages);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    if (status != 0 || !text.empty()) {
        return {};
    }
    std::ifstream pnm(output, std::ios::binary);
    std::string magic;
    int width = 0, height = 0;
    pnm >> magic >> width >> height;
    return magic + " " + std::to_string(width) + " " + std::to_string(height);
}

}  // namespace tvra::testing
