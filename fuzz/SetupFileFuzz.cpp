// Feeds arbitrary bytes to the set-up file loader: whatever a file holds, the
// loader either refuses it with a warning or applies it, and never crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/FileIO.h"
#include "app/Startup.h"
#include "setup/SetupFile.h"
#include "support/Fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/kathrix-setup-fuzz-" + std::to_string(getpid()) + ".kxs";
  std::string error;
  if (!kx::WriteFileAtomically(path, std::string(reinterpret_cast<const char*>(data), size), error)) return 0;
  kx::test::TestApp t;
  kx::Form1_Load(t.app);
  t.dlg.clear();
  const bool loaded = kx::LoadSetupFromPath(t.app, path);
  // A refused file shows exactly one warning.
  if (!loaded && t.dlg.warnings().size() != 1) __builtin_trap();
  return 0;
}
