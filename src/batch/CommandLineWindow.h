#pragma once
// kathrix [--simulate[=TUBE]] [--port N=DEVICE]... [--library DB]: the
// windows, with the instrument they attach and the library they use.

#include <cstdio>
#include <string>
#include <vector>

#include "app/Result.h"
#include "batch/CommandLineOptions.h"

namespace kx::batch {

struct WindowArgs : LibraryOption {
  PortChoice port;  // --simulate and --port N=DEVICE
};

// `args` are the arguments after the program's name.
Result<WindowArgs> ParseWindow(const std::vector<std::string>& args);

void PrintWindowUsage(std::FILE* out);

}  // namespace kx::batch
