#pragma once
// The Model window frmModel: the main window's "Model" button shows it; "Fit"
// fits the chosen law to the current measurement (and the stored curves,
// when asked) and shows its parameters with their standard errors, the error
// figures, the warnings and the residuals; "Compare laws" fits every law to
// the same curves; "Show on graph" draws the model over the measured curves;
// the model is saved as a SPICE subcircuit or as JSON parameters.

#include <optional>
#include <span>
#include <vector>

#include "app/App.h"
#include "model/ModelFit.h"

namespace kx::model {

void cmdModel_Click(App& app);  // main window "Model"
void frmModel_Unload(App& app);
// The law's option buttons (ModelPanel::optLaw) and the weighting's list.
void optLaw_Click(App& app, int index);
void cboWeighting_Click(App& app, int index);
// Fits every law to the same curves and lists them side by side.
void cmdCompare_Click(App& app);
void cmdFit_Click(App& app);
// Reads the check box from the panel: draws or removes the model curves.
void chkShowOnGraph_Click(App& app);
void cmdSaveSpice_Click(App& app);
void cmdSaveParams_Click(App& app);

// The model's anode current along every measured curve, at the measured
// stepping values: between two measured points four more, the voltages
// taken linearly between them.
std::vector<ModelCurve> ModelCurvesOf(const AppState& s, ModelKind kind, std::span<const double> p);
// Measured less model anode current (mA) at every fitted point of the
// current measurement, against the X axis's quantity, curve by curve.
std::vector<ModelPanel::ResidualCurve> ResidualsOf(const AppState& s, ModelKind kind,
                                                   std::span<const double> p);

// The fit the window shows, made again from the current measurement (the fit
// is deterministic); none when nothing was fitted or the measurement has
// changed since, so that a kept record never carries another family's model.
std::optional<FitResult> ShownFitOfMeasurement(const App& app);

}  // namespace kx::model
