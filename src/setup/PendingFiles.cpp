// Placeholders until set-up files and pinning land; delete this file when they do.
#include "setup/Pinning.h"
#include "setup/SetupFile.h"

namespace kx {
const char* const kPinFunctions[15] = {"", "anode", "screen", "grid", "cathode", "H1 (int)", "H2 (int)", "H1 (ext)",
                                       "H2 (ext)", "H1 (bat)", "H2 (bat)", "aux 1", "aux 2", "aux 3", "n.c."};
void SaveSetupFile(App&) {}
void LoadSetupFile(App&) {}
bool SaveSetupToPath(App&, const std::string&) { return false; }
bool LoadSetupFromPath(App&, const std::string&) { return false; }
void cmdPinsOn_Click(App&) {}
void frmPin_Load(App&) {}
void frmPin_Unload(App&) {}
void LoadPins(App&) {}
void StorePins(App&) {}
void ClearPins(App&) {}
void cboPin_Click(App&) {}
void cmdPinsClear_Click(App&) {}
}  // namespace kx
