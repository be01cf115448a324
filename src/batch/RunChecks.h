#pragma once
// What a measure run needs of the loaded set-up, checked before the supply
// check: nothing is heated for a run that cannot give its results.

#include <string>

#include "app/App.h"
#include "batch/CommandLine.h"

namespace kx::batch {

// Why the run cannot give what was asked: a sweep that composes nothing, a
// set point that no instrument field holds, or a fitted quantity asked for
// (--param iafit, diadv, dvdia with --list or --block) that the set-up does
// not fit (no axis shows a fitted quantity, or its degree is not one of
// 0..25). Empty when the run can go.
std::string MeasureRunProblem(App& app, const Args& args);

}  // namespace kx::batch
