#pragma once
// Triode and pentode quick tests: the two windows, their runs and analyses.

#include "app/Panels.h"
#include "app/State.h"

namespace kx {

struct App;

void cmdQT_Click(App& app);  // main window "Quick Test"

void frmQTtriode_Load(App& app);
void frmQTtriode_Unload(App& app);
void QTT_UpdateFields(App& app);
void QTT_CheckFields(App& app, int code);  // the field's text is in app.qtt
void QTT_chkPentode_Click(App& app);
// Refused (Aborted) unless the heater is on and no run is going.
Outcome QTT_cmdTest_Click(App& app);
void ComposeQTTMatrix(App& app);
Outcome DoQTTMeasurement(App& app);
// The results of the triode quick test in the matrix, shown in its window.
void AnalyzeQTTMatrix(const AppState& s, QTTriodePanel& w);
// The same into the window, which a close during the run left destroyed.
void ShowQTTResults(App& app);

void frmQTpentode_Load(App& app);
void frmQTpentode_Unload(App& app);
void QTP_UpdateFields(App& app);
void QTP_CheckFields(App& app, int code);
void QTP_chkTriode_Click(App& app);
Outcome QTP_cmdTest_Click(App& app);
void ComposeQTPMatrix(App& app);
Outcome DoQTPMeasurement(App& app);
// The results of the pentode quick test in the matrix, shown in its window.
void AnalyzeQTPMatrix(const AppState& s, QTPentodePanel& w);
void ShowQTPResults(App& app);

}  // namespace kx
