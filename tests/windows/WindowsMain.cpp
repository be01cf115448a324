// The Windows tests' program. Run as `test_windows --echo-arguments FILE
// ARGS...` it writes the arguments it was given, as the program reads them
// (kx::Utf8Arguments), to FILE, one a line, and ends: the argument tests start
// it so with names no ANSI code page holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FileIO.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = kx::Utf8Arguments(argc, argv);
  if (args.size() >= 3 && args[1] == "--echo-arguments") {
    std::string text;
    for (std::size_t i = 3; i < args.size(); ++i) text += args[i] + "\n";
    return kx::WriteFileAtomically(args[2], text) ? 0 : 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
