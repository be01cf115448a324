#pragma once
// Set-up files (*.kxs).

#include <string>

#include "app/App.h"

namespace kx {

void SaveSetupFile(App& app);  // cmdSaveSetup
void LoadSetupFile(App& app);  // cmdOpenSetup
// The same without the dialog. False (after a warning) when the file cannot
// be written, or is refused.
bool SaveSetupToPath(App& app, const std::string& path);
bool LoadSetupFromPath(App& app, const std::string& path);

}  // namespace kx
