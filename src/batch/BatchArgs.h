#pragma once
// The arguments of the batch modes `kathrix measure` and `kathrix quicktest`,
// their help texts, and how the DEVICE of --port is opened.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kx::batch {

// The quantities of --param, in the order of the "Save Data" window's options.
inline constexpr const char* kParams[] = {"ia", "is", "iafit", "diadv", "dvdia", "iastored", "isstored"};
inline constexpr int kFirstStoredParam = 5;

struct Args {
  std::string command;  // "measure" or "quicktest"
  std::string kind;     // quicktest: "triode" or "pentode"
  std::string setup;
  std::string device;
  std::string matrix, list, block, csv, plot;
  int param = 0;
  bool addText = true;
  bool tsv = false;
};

void UsageMeasure(std::FILE* out);
void UsageQuicktest(std::FILE* out);

// argv[1] is the command. False after a message on standard error.
bool ParseArgs(int argc, char** argv, Args& a);

// How the DEVICE of --port is opened: the simulator (with its tube), a port
// number, or a device path that stands in for port 1.
struct PortChoice {
  bool simulate = false;
  std::string simTube;  // empty: the simulator's default tube
  std::vector<std::pair<int, std::string>> portOverrides;
  int portNumber = 1;
};

// False after a message on standard error.
bool ResolveDevice(const std::string& device, PortChoice& choice);

}  // namespace kx::batch
