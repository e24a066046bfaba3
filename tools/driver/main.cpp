// A stand-in for the printer driver that loads the library: creates a handle
// from a creation string, sets up a conversion from a conversion string and
// reports what the library returned.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tvra.h"

namespace {

struct DriverOptions {
    std::string creation = "S_LIBFULLPATH=\"/tmp\",S_LIBPREFIXNAME=\"TV\",ID_SIMD=ON";
    std::string conversion =
        "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4,N_SOURCEHEIGHT=6600,N_XRES=600,N_YRES=600";
};

void PrintUsage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--create STRING] [--convert STRING]\n"
                 "  --create STRING   the creation string of the handle\n"
                 "  --convert STRING  the conversion string\n",
                 program);
}

bool ParseArguments(int argc, char** argv, DriverOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argument, "--create") == 0 && hasValue) {
            options.creation = argv[++i];
        } else if (std::strcmp(argument, "--convert") == 0 && hasValue) {
            options.conversion = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    DriverOptions options;
    if (!ParseArguments(argc, argv, options)) {
        PrintUsage(argv[0]);
        return 2;
    }

    std::printf("creation string:   %s\n", options.creation.c_str());
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle(options.creation.c_str(), &handleInfo);
    if (handle == nullptr) {
        std::printf("TVRA_CreateHandle failed\n");
        return 1;
    }
    std::printf("TVRA_CreateHandle: handle created, HandleInfo = {%d, %d}\n",
                handleInfo.reserved, handleInfo.interfaceLevel);

    std::printf("conversion string: %s\n", options.conversion.c_str());
    ConversionInfo conversionInfo{};
    const int32_t initialized =
        TVRA_InitializeConversion(handle, options.conversion.c_str(), &conversionInfo);
    std::printf("TVRA_InitializeConversion: %d\n", initialized);
    std::printf("  output planes:       %d\n", conversionInfo.outputPlanes);
    std::printf("  output bits/pixel:   %d\n", conversionInfo.outputBitsPerPixel);
    std::printf("  extra lines:         %d\n", conversionInfo.extraLines);
    std::printf("  contrast line step:  %d\n", conversionInfo.ibceLineStep);

    std::printf("TVRA_ReleaseHandle: %d\n", TVRA_ReleaseHandle(handle));
    return initialized ? 0 : 1;
}
