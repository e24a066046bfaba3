// Debugger output: the one line of text the library ever writes (its version
// banner). By default the line is discarded, as a debugger output call does
// when no debugger listens; tests install a sink to capture it.
#pragma once

#include <functional>
#include <string_view>

namespace tvra::platform {

using DebugSink = std::function<void(std::string_view line)>;

// Installs a sink for debugger output and returns the previous one; an empty
// function restores the default, which discards the text.
DebugSink SetDebugSink(DebugSink sink);

// Hands one finished line (line feed included) to the installed sink.
void WriteDebugOutput(std::string_view line);

}  // namespace tvra::platform
