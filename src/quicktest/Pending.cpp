// Placeholders until the quick tests land; delete this file when they do.
#include "quicktest/QuickTest.h"

namespace kx {
void cmdQT_Click(App&) {}
void frmQTtriode_Load(App&) {}
void frmQTtriode_Unload(App&) {}
void QTT_UpdateFields(App&) {}
void QTT_CheckFields(App&, int) {}
void QTT_chkPentode_Click(App&) {}
void QTT_cmdTest_Click(App&) {}
void ComposeQTTMatrix(App&) {}
void DoQTTMeasurement(App&) {}
void AnalyzeQTTMatrix(App&) {}
void frmQTpentode_Load(App&) {}
void frmQTpentode_Unload(App&) {}
void QTP_UpdateFields(App&) {}
void QTP_CheckFields(App&, int) {}
void QTP_chkTriode_Click(App&) {}
void QTP_cmdTest_Click(App&) {}
void ComposeQTPMatrix(App&) {}
void DoQTPMeasurement(App&) {}
void AnalyzeQTPMatrix(App&) {}
}  // namespace kx
