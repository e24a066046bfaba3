// Console output: the lines the library prints when it runs short of memory
// in a coder. Standard output by default; tests install a sink to capture
// them.
#pragma once

#include <functional>
#include <string_view>

namespace tvra::platform {

using ConsoleSink = std::function<void(std::string_view text)>;

// Installs a sink for console output and returns the previous one; an empty
// function restores standard output.
ConsoleSink SetConsoleSink(ConsoleSink sink);

void WriteConsoleOutput(std::string_view text);

}  // namespace tvra::platform
