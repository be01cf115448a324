#pragma once
// Command lines the parser must refuse, each with its whole reason: a table
// of cases and the one loop that checks them.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "batch/CommandLine.h"

namespace kx::batch {

struct Refusal {
  std::vector<std::string> args;
  std::string message;  // the whole reason
};

// Each case refused with its message; a failure names the arguments.
inline void ExpectRefusals(std::span<const Refusal> cases) {
  for (const Refusal& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += "[" + a + "] ";
    EXPECT_EQ(ParseCommandLine(c.args).error, c.message) << line;
  }
}

}  // namespace kx::batch
