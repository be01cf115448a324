#include "batch/RunChecks.h"

#include "graph/PlotRenderer.h"
#include "instrument/Measurement.h"

namespace kx::batch {

namespace {

constexpr int kFirstFittedParam = 2;  // iafit, diadv, dvdia
constexpr int kLastFittedParam = 4;

}  // namespace

Status CheckMeasureRun(const AppState& s, const MeasureArgs& args) {
  if (Status sweep = CheckSweepRuns(s, false); !sweep) return sweep;
  const bool fittedOutput = args.param >= kFirstFittedParam && args.param <= kLastFittedParam &&
                            (!args.list.empty() || !args.block.empty());
  if (!fittedOutput) return Status::Ok();
  const std::string option = std::string("--param ") + kParams[args.param];
  // The fitted curves are made by the redraw after the run, which fits only
  // when an axis shows a fitted quantity.
  if (!IsFittedQuantity(s.cboY1Var) && !IsFittedQuantity(s.cboY2Var))
    return Fail(option + ": the set-up fits no curve (neither Y axis shows Ia fit, dIa/dV or dV/dIa)");
  if (!FitDegree(s.txtDegree))
    return Fail(option + ": the degree of the fit in the set-up, \"" + s.txtDegree +
                "\", is not one of 0 to 25");
  return Status::Ok();
}

}  // namespace kx::batch
