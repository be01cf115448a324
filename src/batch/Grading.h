#pragma once
// Grading a box of tubes of one type (kathrix quicktest ... --repeat): one
// tube after another, each asked for by its label, ramped up, tested, shown,
// switched off for the swap and kept; at the end the matched pairs of the
// tubes tested.

#include <functional>
#include <istream>
#include <string>

#include "app/App.h"
#include "batch/CommandLine.h"
#include "library/Grading.h"
#include "library/Library.h"

namespace kx::batch {

// The labels count on as in the window's box: kx::NextLabel.
using kx::NextLabel;

// Runs the box with the labels read from `in` (a line each; empty: the next
// number; the end of the input ends the box). `note` sees the outcome of
// every long operation (a link fault among them). Returns the exit status:
// 0, kExitLinkFault, kExitUsage (a record not kept) or kExitInterrupted.
int GradeTubes(App& app, library::Library& lib, const QuickTestArgs& args, std::istream& in,
               const std::function<Outcome(Outcome)>& note);

}  // namespace kx::batch
