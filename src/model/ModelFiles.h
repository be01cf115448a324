#pragma once
// The files a fitted model is saved as: a SPICE subcircuit that runs
// unchanged in ngspice and LTspice, and its parameters as JSON.

#include <chrono>
#include <string>
#include <string_view>

#include "model/ModelFit.h"

namespace kx::model {

// What the files say about where the model comes from.
struct ModelSource {
  std::string name;   // the subcircuit's name (made fit for SPICE by SpiceName)
  std::string title;  // the measurement's title
  std::string date;   // when it was measured, "YYYY-MM-DD"
  // "simulated 12AX7" when the curves came from the built-in simulator:
  // the files then say that no tube was measured.
  std::string simulated = {};
};

// A name SPICE takes for a subcircuit: letters, digits and _ kept, every
// other character made _, a leading digit kept (tube names start with one);
// "TUBE" for an empty name.
std::string SpiceName(std::string_view name);

// The interelectrode capacitances (F) the subcircuit starts from: the data
// sheet's for a tube of the table (by name, "12ax7" or "6L6-GC" alike; `tube`
// names it), else a small triode's or a power pentode's (`tube` null).
struct CapacitanceDefaults {
  double input = 0, gridAnode = 0, output = 0;
  const char* tube = nullptr;
};
CapacitanceDefaults DefaultCapacitances(std::string_view tubeName, ModelKind kind);

// The subcircuit: triode pins anode, grid, cathode; pentode pins anode,
// screen, grid, cathode. The law's parameters are .param lines; the
// capacitances (triode Cgk, Cga, Cak; pentode Cg1k, Cg1a, Cak) parameters of
// the subcircuit with data-sheet defaults; a grid-current source for the laws
// that have one. The comment gives the fit's error figures and warnings, the
// title and the date.
std::string SpiceSubcircuit(const FitResult& fit, const ModelSource& source);

// The parameters with their standard errors and correlations, the warnings,
// the weighting, the error figures and error per curve as a JSON object.
std::string ParametersJson(const FitResult& fit, const ModelSource& source);

// A day as the files give it, "YYYY-MM-DD" (UTC); today's date.
std::string DateText(std::chrono::system_clock::time_point t);
std::string TodayText();

// A number with enough digits to give back the same double.
std::string ExactNumber(double v);

// A figure for people: `digits` significant digits (%g: 3 are plenty for an
// error in %).
std::string Figure(double v, int digits);

// The fitted parameters, one "name value" a line in the model's order, at
// full precision: how a kept record holds them.
std::string ParameterLines(const FitResult& fit);

}  // namespace kx::model
