#pragma once
// Tube models of the simulated instrument: Koren's triode and pentode
// equations with his published parameter sets, the Dempwolf-Zoelzer triode,
// a grid that draws current when it is positive, and a cathode whose emission
// follows the heater voltage. The laws are tubelaw/'s, the ones the fit uses.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tubelaw/Laws.h"

namespace kx::sim {

enum class TubeKind { Triode, Pentode };

struct TubeParams {
  std::string name;
  TubeKind kind = TubeKind::Triode;
  double mu = 0, ex = 0, kg1 = 0, kg2 = 0, kp = 0, kvb = 0;
  double ratedHeater = 6.3;  // V
  // Cathode emission of one section at the rated heater voltage (A): the most
  // current a healthy cathode can give, several times its data-sheet maximum.
  // Below it the tube is space-charge limited and follows the equations.
  double emission = 0.1;
  // The grid as a diode to the cathode: the current it draws when positive.
  tubelaw::GridParams grid{};
  // A triode that follows the Dempwolf-Zoelzer law (cathode current less the
  // grid current) instead of Koren's.
  bool dempwolfLaw = false;
  tubelaw::DempwolfParams dempwolf{};
};

// The tubes the simulator knows, in a fixed order.
const std::vector<TubeParams>& KnownTubes();
// Case-insensitive lookup by name ("12ax7", "EL34").
std::optional<TubeParams> FindTube(std::string_view name);
// The tube of that name, or the default one (a 12AX7) for a name not known.
TubeParams TubeOrDefault(std::string_view name, bool& known);
// "12AX7, 12AU7, ..." for messages.
std::string KnownTubeNames();

// ln(1 + e^x) without overflow for large x.
using tubelaw::SoftPlus;

// The triode's anode current in A at anode voltage ep and grid voltage eg,
// with a fully heated cathode: Koren's law, or Dempwolf-Zoelzer's for a tube
// that follows it. Zero at ep <= 0.
double TriodeCurrent(const TubeParams& t, double ep, double eg);
// The grid current in A at grid voltage eg, fully heated cathode.
double GridCurrent(const TubeParams& t, double eg);

struct PentodeCurrents {
  double anode = 0;   // A
  double screen = 0;  // A
};
// Koren's pentode: anode and screen currents in A, fully heated cathode.
// The anode current is Koren's. The screen current is Koren's where the anode
// is well above the knee; below the knee the cathode current that the anode
// does not collect goes to the screen, so the screen current rises as the
// anode falls toward 0 V, and anode plus screen current change smoothly.
PentodeCurrents PentodeCurrent(const TubeParams& t, double ep, double eg2, double eg1);

// Emission available at heater voltage vh, as a fraction of the rated
// emission: 0 for a cold cathode, 1 at the rated heater voltage. It follows
// the cathode temperature (rising with the heater power) through Richardson's
// law, so that it is negligible below about a third of the rated voltage and
// rises steeply towards it.
double EmissionFraction(const TubeParams& t, double vh);

// Limits a space-charge current to what the cathode can emit: close to the
// current itself while it is well below the emission, close to the emission
// when it would exceed it, smooth in between.
double EmissionLimited(double spaceCharge, double emission);

// Currents of the tube as the instrument drives it: anode output ea, screen
// output es (for a triode: the anode of the second section, the same grid),
// grid eg, heater vh. In A.
struct TubeCurrents {
  double anode = 0;
  double screen = 0;
  double grid = 0;  // into the grid (A)
};
TubeCurrents TubeResponse(const TubeParams& t, double ea, double es, double eg, double vh);

// The same tube wired for a positive grid: the grid is driven by the screen
// output (the grid supply eg in series), so the screen channel carries the
// grid current; a pentode's screen is tied to its anode. `egPositive` is the
// screen output's voltage at the tube.
TubeCurrents PositiveGridResponse(const TubeParams& t, double ea, double egPositive, double eg, double vh);

}  // namespace kx::sim
