#pragma once
// Set-up files (*.kxs).

#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Result.h"

namespace kx {

// The file dialog's filter for set-up files.
inline constexpr const char* kSetupFilter = "Kathrix setup-file (*.kxs)|*.kxs";

void SaveSetupFile(App& app);  // cmdSaveSetup
// The same without the dialog. False (after a warning) when the file cannot
// be written.
bool SaveSetupToPath(App& app, const std::string& path);

// What reading a set-up file into the record did. The quick-test windows show
// the file's quick-test set points, but they live in a higher layer: the
// caller refreshes them when the file carried that part
// (program/MainWindowEvents.h, LoadSetupFromPath).
enum class SetupRead { refused, loaded, loadedWithQuickTest };
// Reads and applies a set-up file; refused (after a warning) when it cannot be
// read or is not a set-up file, and then nothing has been changed.
SetupRead ReadSetupFromPath(App& app, const std::string& path);

// The set-up file's text for the set-up as it stands (a kept measurement
// carries it); the reason when a value cannot be stored.
Result<std::string> SetupFileText(const AppState& s);
// Applies a set-up file's text as ReadSetupFromPath applies the file: loaded,
// or loadedWithQuickTest when the text carries that part (never refused);
// the reason, with nothing changed, when it is no set-up.
Result<SetupRead> ApplySetupFileText(App& app, const std::string& text);

// The stepping variable and its values (V) that a set-up file's text holds,
// read without applying anything; the reason when it is no set-up.
struct SetupStepping {
  std::string name;
  std::vector<double> values;
};
Result<SetupStepping> SteppingOfSetupText(const std::string& text);

}  // namespace kx
