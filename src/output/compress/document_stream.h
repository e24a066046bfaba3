// The output side shared by the PDF and PCLm writers: hands text to the
// output callback and counts the document's bytes. A writer that could not
// allocate a text or an offset entry marks the stream failed; its document
// is then incomplete and the command that wrote it must report failure.
#pragma once

#include <cstdint>
#include <string_view>

namespace tvra {

// The writers' output callback: (data, context, length).
using DocumentOutputProc = void (*)(const uint8_t* data, void* context, int32_t length);

// The output callback of a writer owned by a filter: appends through the
// filter's own output (context is the FilterAbstract); nothing without one.
void ForwardFilterOutput(const uint8_t* data, void* filter, int32_t length);

class DocumentStream {
public:
    DocumentStream(DocumentOutputProc output, void* context) : output_(output), context_(context) {}

    // Hands the text on; its length, which the caller may count.
    int32_t Send(std::string_view text);
    // Hands the text on and counts it into the position.
    void Emit(std::string_view text) { Advance(Send(text)); }
    void Advance(int64_t bytes) { position_ += bytes; }
    void SetPosition(int64_t position) { position_ = position; }
    int64_t Position() const { return position_; }

    void MarkFailed() { failed_ = true; }
    // Reads and clears the failure mark.
    bool TakeFailure() {
        const bool failed = failed_;
        failed_ = false;
        return failed;
    }

private:
    DocumentOutputProc output_;
    void* context_;
    int64_t position_ = 0;
    bool failed_ = false;
};

}  // namespace tvra
