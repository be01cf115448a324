#pragma once
// The faults a test puts into the program's file writes: a write cut short
// after some bytes, as a full disk or a killed process would leave it, or a
// pause in the middle of a write in which the test looks at the disk (or
// kills the process). The file layer asks the installed WriteFaults as each
// write begins; with none installed, as in the program itself, every write
// goes through whole.

#include <cstddef>
#include <optional>

namespace kx {

class WriteFaults {
 public:
  virtual ~WriteFaults() = default;
  // Asked once as each write of `size` bytes begins: how many of them are
  // written before the write fails ("write interrupted"); none for a write
  // that does not fail.
  virtual std::optional<std::size_t> failAfter(std::size_t size) = 0;
  // Asked once as each write begins, after failAfter: after how many bytes
  // the write stops, pushes what it wrote to the file and calls atPause
  // before it goes on; none for a write without a pause.
  virtual std::optional<std::size_t> pauseAfter(std::size_t size) = 0;
  // The pause. `fd` is the descriptor being written: the temporary file,
  // standard output's descriptor for "-", -1 on Windows for a file.
  virtual void atPause(int fd) = 0;
};

// The WriteFaults installed now; null when none is.
WriteFaults* InstalledWriteFaults();

// Installs `faults` for its own lifetime and puts back the one installed
// before when it ends. One program thread writes files, so installers nest
// as scopes do.
class InstallWriteFaults {
 public:
  explicit InstallWriteFaults(WriteFaults& faults);
  ~InstallWriteFaults();
  InstallWriteFaults(const InstallWriteFaults&) = delete;
  InstallWriteFaults& operator=(const InstallWriteFaults&) = delete;

 private:
  WriteFaults* previous_;
};

}  // namespace kx
