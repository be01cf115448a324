// kathrix-sim: the simulated Kathrix on a pseudo-terminal. Prints the device
// to give to the program (kathrix --port 1=DEVICE) and serves until killed.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/Instrument.h"
#include "sim/PtyServer.h"
#include "sim/SimPort.h"

namespace {

// This is the only state the handler shares with the rest of the program. `serve` gets a reference
// to it, so it must be of a type that a handler may write while other code reads it.
volatile std::sig_atomic_t gStop = 0;
extern "C" void OnSignal(int) { gStop = 1; }

// The tube list is not typed out here but filled in from `KnownTubeNames`, so it follows the
// model's table. `%%` prints one percent sign.
void Usage(std::FILE* f) {
  std::fprintf(f,
               "usage: kathrix-sim [--tube NAME] [--fault SPEC] [--baud N] [--supply VOLTS] [--noise PCT]\n"
               "                   [--seed N] [--positive-grid] [--log]\n"
               "  --tube NAME     tube in the socket (default 12AX7): %s\n"
               "  --fault SPEC    faults, separated by commas: noecho:K (nothing sent back from the\n"
               "                  K-th character received on), wrongecho:K, cut:M (replies stop after\n"
               "                  M characters), cut:M@K (only from the command ending at the K-th\n"
               "                  character on), garbage:K (stray characters after the answer to the\n"
               "                  K-th character), silence, compliance\n"
               "  --baud N        pace every character at N baud each way (default: no pacing)\n"
               "  --supply VOLTS  the instrument's supply voltage (default 19.5)\n"
               "  --noise PCT     noise on every current reading: PCT %% of the reading (standard\n"
               "                  deviation, normally distributed; default 0: none)\n"
               "  --seed N        seed of the noise, a whole number (default 1): the same seed gives\n"
               "                  the same readings\n"
               "  --positive-grid the tube wired for the +Vg mode measurements: the screen output\n"
               "                  drives the grid and the screen channel measures the grid current\n"
               "  --log           write each command received to stderr\n"
               "Prints the pseudo-terminal's device on stdout, then serves until killed.\n",
               kx::sim::KnownTubeNames().c_str());
}

}  // namespace

// Exit codes: 0 after `--help` or an end by signal, 1 when the terminal fails, 2 for a bad command
// line. All options are checked before the terminal is opened.
int main(int argc, char** argv) {
  std::string tubeName = "12AX7";
  kx::sim::Faults faults;
  double baud = 0;
  double supply = 19.5;
  bool log = false;
  bool positiveGrid = false;
  double noise = 0;
  unsigned long long seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves the loop's own `i` on, so that the value is not read as an option next: with `--tube
    // EL34` at i = 1 it returns argv[2] and the loop goes on at 3. It exits by itself because its
    // callers use the result unchecked.
    const auto value = [&](const char* opt) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kathrix-sim: %s needs a value\n", opt);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--tube") {
      tubeName = value("--tube");
    } else if (a == "--fault") {
      const auto parsed = kx::sim::ParseFaults(value("--fault"), faults);
      if (!parsed) {
        std::fprintf(stderr, "kathrix-sim: %s\n", parsed.error().c_str());
        return 2;
      }
      faults = *parsed;
    } else if (a == "--baud") {
      baud = std::atof(value("--baud"));
    } else if (a == "--supply") {
      // `atof` gives 0 for text that is no number, and the range check after the loop turns that
      // down.
      supply = std::atof(value("--supply"));
    } else if (a == "--noise") {
      const char* v = value("--noise");
      char* end = nullptr;
      noise = std::strtod(v, &end);
      // `end == v` means that no number was found, and a character left over rejects input such as
      // "5%". The range is tested in negated form so that NaN, which fails every comparison, is
      // refused too.
      if (end == v || *end != '\0' || !(noise >= 0 && noise <= 100)) {
        std::fprintf(stderr, "kathrix-sim: --noise takes a percentage from 0 to 100, not \"%s\"\n", v);
        return 2;
      }
    } else if (a == "--seed") {
      const char* v = value("--seed");
      char* end = nullptr;
      seed = std::strtoull(v, &end, 10);
      // `strtoull` accepts a sign and would turn "-1" into the largest value, so a leading sign is
      // refused separately.
      if (end == v || *end != '\0' || *v == '-' || *v == '+') {
        std::fprintf(stderr, "kathrix-sim: --seed takes a whole number, not \"%s\"\n", v);
        return 2;
      }
    } else if (a == "--positive-grid") {
      positiveGrid = true;
    } else if (a == "--log") {
      log = true;
    } else if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "kathrix-sim: unknown option %s\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  // A name not known is an error here, without the fallback of `TubeOrDefault`. The "+Vg" suffix
  // is not understood either; `--positive-grid` selects that wiring.
  const auto tube = kx::sim::FindTube(tubeName);
  if (!tube) {
    std::fprintf(stderr, "kathrix-sim: unknown tube %s (known: %s)\n", tubeName.c_str(),
                 kx::sim::KnownTubeNames().c_str());
    return 2;
  }
  if (!(supply > 5.0 && supply < 40.0) || baud < 0) {
    std::fprintf(stderr, "kathrix-sim: --supply must lie between 5 and 40 V, --baud must not be negative\n");
    return 2;
  }

#if defined(__unix__) || defined(__APPLE__)
  // No SA_RESTART: a signal ends the server's wait at once.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
#else
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
#endif

  kx::sim::PtyServer server;
  if (const kx::Status opened = server.open(); !opened) {
    std::fprintf(stderr, "kathrix-sim: %s\n", opened.error().c_str());
    return 1;
  }
  std::printf("%s\n", server.devicePath().c_str());
  // Into a pipe stdout is buffered in full, so without the flush a script waiting for the device
  // would get nothing while `serve` runs.
  std::fflush(stdout);

  kx::sim::Instrument instrument(*tube, supply);
  instrument.faults = faults;
  instrument.setNoise(noise, seed);
  if (positiveGrid) instrument.setWiring(kx::sim::Wiring::PositiveGrid);
  // At 9600 baud a character takes 10 / 9600 s, about 1.04 ms. Baud 0 must not reach the division,
  // so it is passed on as 0, no pacing.
  if (const kx::Status served =
          server.serve(instrument, baud > 0 ? kx::sim::CharSecondsAt(baud) : 0.0, gStop, log);
      !served) {
    std::fprintf(stderr, "kathrix-sim: %s\n", served.error().c_str());
    return 1;
  }
  return 0;
}
