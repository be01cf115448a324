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

// The main window's "Model" button: shows the window, with a fresh panel
// when it was closed.
void OpenModelWindow(App& app);
// The window is closed: its model curves leave the graph with it.
void CloseModelWindow(App& app);
// The law's option buttons (ModelPanel::optLaw) and the weighting's list.
void ChooseLaw(App& app, int index);
void ChooseWeighting(App& app, int index);
// "Compare laws": fits every law to the same curves and lists them side by side.
void CompareLaws(App& app);
// "Fit": fits the chosen law and shows the result, or why there is none.
void FitModelToCurves(App& app);
// "Show on graph": reads the check box from the panel and draws or removes
// the model curves.
void ShowOrHideModelCurves(App& app);
// "Save SPICE model" and "Save parameters": the shown fit as a file.
void SaveSpiceModel(App& app);
void SaveModelParameters(App& app);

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
