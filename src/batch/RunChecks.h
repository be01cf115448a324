#pragma once
// What a measure run needs of the loaded set-up, checked before the supply
// check: nothing is heated for a run that cannot give its results.

#include <string>

#include "app/Result.h"
#include "app/State.h"
#include "batch/CommandLine.h"

namespace kx::batch {

// Why the run cannot give what was asked: a sweep that composes nothing, a
// set point that no instrument field holds, or a fitted quantity asked for
// (--param iafit, diadv, dvdia with --list or --block) that the set-up does
// not fit (no axis shows a fitted quantity, or its degree is not one of
// 0..25). Refused, with the reason, when it cannot.
Status CheckMeasureRun(const AppState& s, const MeasureArgs& args);

}  // namespace kx::batch
