/*
 * Routes text to one process-wide sink held in a function-local static, or by explicit length to
 * standard output while that sink is empty, as it is at the start.
 */
#include "platform/console_output.h"

#include <cstdio>
#include <utility>

namespace tvra::platform {
namespace {

ConsoleSink& CurrentSink() {
    static ConsoleSink sink;
    return sink;
}

}  // namespace

ConsoleSink SetConsoleSink(ConsoleSink sink) { return std::exchange(CurrentSink(), std::move(sink)); }

void WriteConsoleOutput(std::string_view text) {
    if (const ConsoleSink& sink = CurrentSink()) {
        sink(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
}

}  // namespace tvra::platform
