#pragma once
// Grading a box of tubes of one type from the quick-test window: each press
// ramps the heater up (it is off while the tubes are swapped), tests the
// tube in the socket, switches the heater off again and keeps the record
// under the label given; the label then counts on for the next tube. The
// batch's `quicktest --repeat` runs the same steps from a terminal.

#include <string>
#include <vector>

#include "app/App.h"
#include "library/Journal.h"
#include "library/Record.h"

namespace kx {

// The label after `label`: its trailing number one up at the same width
// (T01 -> T02, A9 -> A10); a label without one gets "2" added.
std::string NextLabel(const std::string& label);

struct BoxOfTubes {
  std::string tube;           // the type of every tube in the box
  std::string label = "T01";  // the label of the tube in the socket
  std::vector<library::TubeRecord> kept;
  std::string status;  // what the last step did, for the window
};

// Tests and keeps the tube in the socket (the window's kind of test) into
// the journal's library. False, with box.status saying why, when it could
// not: no type or label, a fault, an abort, a library that refused it.
bool GradeNextTube(App& app, Journal& journal, BoxOfTubes& box);

// The matched pairs of the tubes kept (by quick test, within 10 %), one line
// each: "T01 + T02: spread 1.2 %"; a line saying so when there are none.
std::string MatchedPairsText(const BoxOfTubes& box);

}  // namespace kx
