/*
 * Passes each line to a single process-wide sink that is replaced by exchange; while the sink is
 * empty, the line is dropped.
 */
#include "platform/debug_output.h"

#include <utility>

namespace tvra::platform {
namespace {

DebugSink& CurrentSink() {
    static DebugSink sink;
    return sink;
}

}  // namespace

DebugSink SetDebugSink(DebugSink sink) {
    return std::exchange(CurrentSink(), std::move(sink));
}

void WriteDebugOutput(std::string_view line) {
    if (const DebugSink& sink = CurrentSink()) sink(line);
}

}  // namespace tvra::platform
