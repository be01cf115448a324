#pragma once
// The Model window frmModel: the main window's "Model" button shows it; "Fit"
// fits the chosen model to the current measurement and shows its parameters
// and error figures; "Show on graph" draws the model over the measured
// curves; the model is saved as a SPICE subcircuit or as JSON parameters.

#include <optional>
#include <vector>

#include "app/App.h"
#include "model/ModelFit.h"

namespace kx::model {

void cmdModel_Click(App& app);  // main window "Model"
void frmModel_Unload(App& app);
void optModel_Click(App& app, bool pentode);
void cmdFit_Click(App& app);
// Reads the check box from the panel: draws or removes the model curves.
void chkShowOnGraph_Click(App& app);
void cmdSaveSpice_Click(App& app);
void cmdSaveParams_Click(App& app);

// The model's anode current along every measured curve, at the measured
// stepping values: between two measured points four more, the voltages
// taken linearly between them.
std::vector<ModelCurve> ModelCurvesOf(const AppState& s, ModelKind kind, const KorenParams& p);

// The fit the window shows, made again from the current measurement (the fit
// is deterministic); none when nothing was fitted or the measurement has
// changed since, so that a kept record never carries another family's model.
std::optional<FitResult> ShownFitOfMeasurement(const App& app);

}  // namespace kx::model
