#pragma once
// Tube models of the simulated instrument: Koren's triode and pentode
// equations with his published parameter sets, and a cathode whose emission
// follows the heater voltage.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
double SoftPlus(double x);

// Koren's triode: anode current in A at anode voltage ep and grid voltage eg,
// with a fully heated cathode. Zero at ep <= 0.
double TriodeCurrent(const TubeParams& t, double ep, double eg);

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
};
TubeCurrents TubeResponse(const TubeParams& t, double ea, double es, double eg, double vh);

}  // namespace kx::sim
