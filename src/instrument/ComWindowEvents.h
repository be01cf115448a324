#pragma once
// The communications window frmCom.

namespace kx {

struct App;

// Creates the window hidden with its start contents if it does not exist (any
// access to its controls does this).
void EnsureComLoaded(App& app);
void frmCom_Load(App& app);
void frmCom_Unload(App& app);  // close box: destroys the window
void cboComNumber_Click(App& app);
void cmdCloseCom_Click(App& app);
void cmdEsc_Click(App& app);
void cmdPing_Click(App& app);
void cmdDebugCom_Click(App& app);  // main window "Debug"

}  // namespace kx
