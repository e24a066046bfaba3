// The PJL job wrapper around an ORBX stream.
#include <string_view>

#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_record_head.h"

namespace tvra {
namespace {

// The standard PJL exit sequence, which returns the printer to PJL from whatever language it was
// in.
constexpr std::string_view kUniversalExit = "\x1b%-12345X";
constexpr std::string_view kEnterLanguage = "@PJL ENTER LANGUAGE = ORBX\r\n";
constexpr std::string_view kUserDefinedColour = "@PJL SET RGBCOLOR=USERDEFINED\r\n";
constexpr uint8_t kEndOfJob = 0x09;

}  // namespace

using orbx::AsBytes;

// All PJL must be written before the ENTER LANGUAGE line, since the bytes after it are read as
// ORBX.
bool FilterORBX::StartJob(int32_t, int32_t, const JobHeaderInfo* info) {
    Write(AsBytes(kUniversalExit));
    if (info != nullptr) {
        if (info->pjlBlock1 != nullptr && info->pjlBlock1Size > 0) {
            Write(info->pjlBlock1, static_cast<size_t>(info->pjlBlock1Size));
        }
        if (info->pjlBlock2 != nullptr && info->pjlBlock2Size > 0) {
            Write(AsBytes(kUserDefinedColour));
            Write(info->pjlBlock2, static_cast<size_t>(info->pjlBlock2Size));
        }
        // Comments of up to 431 bytes pass (431 + 80 = 511); longer ones are left out whole, not
        // cut.
        if (info->comments != nullptr && info->commentsLength > 0 && info->commentsLength + 80 < 512) {
            Write(info->comments, static_cast<size_t>(info->commentsLength));
        }
    }
    Write(AsBytes(kEnterLanguage));
    return true;
}

// The end-of-job byte belongs to the ORBX stream, so it must precede the exit sequence.
bool FilterORBX::EndJob(PageRecord*) {
    Write(&kEndOfJob, 1);
    Write(AsBytes(kUniversalExit));
    return true;
}

}  // namespace tvra
