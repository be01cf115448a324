#include "sim/TubeModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace kx::sim {

namespace {

// Oxide cathode: about 1050 K at the rated heater voltage, work function about
// 1 eV (1 eV / k = 11605 K). The filament's resistance rises with its
// temperature and it loses its power by radiation, so its temperature goes
// roughly with the heater voltage to the power 0.4.
constexpr double kRatedCathodeKelvin = 1050.0;
constexpr double kWorkFunctionKelvin = 11605.0;
constexpr double kTemperatureExponent = 0.4;
// Sharpness of the change from space-charge limited to emission limited.
constexpr double kLimitSharpness = 4.0;
// The emission of the 12AX7, whose grid the published grid set describes.
constexpr double kSmallTriodeEmission = 0.03;

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

const std::vector<TubeParams>& KnownTubes() {
  static const std::vector<TubeParams> tubes = {
      // name, kind, mu, ex, kg1, kg2, kp, kvb, rated heater, emission
      {"12AX7", TubeKind::Triode, 100, 1.4, 1060, 0, 600, 300, 6.3, 0.03},
      {"12AU7", TubeKind::Triode, 21.5, 1.3, 1180, 0, 84, 300, 6.3, 0.1},
      {"12AT7", TubeKind::Triode, 60, 1.35, 460, 0, 300, 300, 6.3, 0.1},
      {"300B", TubeKind::Triode, 3.95, 1.4, 1550, 0, 65, 300, 5.0, 0.6},
      {"2A3", TubeKind::Triode, 4.2, 1.4, 1500, 0, 60, 300, 2.5, 0.6},
      {"EL34", TubeKind::Pentode, 11, 1.35, 650, 4200, 60, 24, 6.3, 0.8},
      {"6L6GC", TubeKind::Pentode, 8.7, 1.35, 1460, 4500, 48, 12, 6.3, 0.7},
      {"KT88", TubeKind::Pentode, 8.8, 1.35, 730, 4800, 32, 16, 6.3, 1.0},
      // The 12AX7 by Dempwolf and Zoelzer's published set (its grid too), with
      // a cathode that leaves their law unchanged over a tracer's range.
      {"12AX7-DZ", TubeKind::Triode, 103.2, 0, 0, 0, 0, 0, 6.3, 0.1},
  };
  static const std::vector<TubeParams> withGrids = [] {
    std::vector<TubeParams> out = tubes;
    for (TubeParams& t : out) {
      // The grid's published set is a 12AX7's; a larger cathode has a larger
      // grid around it: the grid current goes with the emission.
      t.grid = tubelaw::kDempwolf12AX7Grid;
      if (t.name == "12AX7-DZ") {
        t.dempwolfLaw = true;
        t.dempwolf = tubelaw::kDempwolf12AX7;
        continue;
      }
      t.grid.Gg *= t.emission / kSmallTriodeEmission;
      t.grid.Ig0 *= t.emission / kSmallTriodeEmission;
    }
    return out;
  }();
  return withGrids;
}

std::optional<TubeParams> FindTube(std::string_view name) {
  for (const auto& t : KnownTubes())
    if (SameName(t.name, name)) return t;
  return std::nullopt;
}

TubeParams TubeOrDefault(std::string_view name, bool& known) {
  auto t = FindTube(name);
  known = t.has_value();
  return t ? *t : *FindTube("12AX7");
}

std::string KnownTubeNames() {
  std::string s;
  for (const auto& t : KnownTubes()) s += (s.empty() ? "" : ", ") + t.name;
  return s;
}

namespace {

tubelaw::KorenParams Koren(const TubeParams& t) { return {t.mu, t.ex, t.kg1, t.kg2, t.kp, t.kvb}; }

}  // namespace

double TriodeCurrent(const TubeParams& t, double ep, double eg) {
  if (!(ep > 0.0)) return 0.0;
  if (t.dempwolfLaw)
    return std::max(0.0, tubelaw::DempwolfCathode(t.dempwolf, ep, eg) - tubelaw::GridCurrent(t.grid, eg));
  return tubelaw::KorenTriode(Koren(t), ep, eg);
}

double GridCurrent(const TubeParams& t, double eg) { return tubelaw::GridCurrent(t.grid, eg); }

PentodeCurrents PentodeCurrent(const TubeParams& t, double ep, double eg2, double eg1) {
  PentodeCurrents c;
  if (!(eg2 > 0.0)) return c;
  // Koren's currents; then, below the knee, the part of the cathode current
  // the anode does not collect turns back to the screen, more of it the lower
  // the anode: all of it with the anode at 0 V. What the anode would collect
  // far above the knee is its current at an anode of infinite voltage.
  const tubelaw::PentodeCurrents k = tubelaw::KorenPentode(Koren(t), ep, eg2, eg1);
  const tubelaw::PentodeCurrents far = tubelaw::KorenPentode(Koren(t), HUGE_VAL, eg2, eg1);
  const double collectable = far.anode;
  const double collected = ep > 0.0 ? std::atan(ep / t.kvb) / (std::numbers::pi / 2) : 0.0;
  const double toScreen = ep > 0.0 ? 1.0 / (1.0 + (ep / t.kvb) * (ep / t.kvb)) : 1.0;
  c.anode = k.anode;
  c.screen = k.screen + collectable * (1.0 - collected) * toScreen;
  return c;
}

double EmissionFraction(const TubeParams& t, double vh) {
  if (!(vh > 0.0) || !(t.ratedHeater > 0.0)) return 0.0;
  const double kelvin = kRatedCathodeKelvin * std::pow(vh / t.ratedHeater, kTemperatureExponent);
  const double ratio = kelvin / kRatedCathodeKelvin;
  return ratio * ratio * std::exp(kWorkFunctionKelvin / kRatedCathodeKelvin - kWorkFunctionKelvin / kelvin);
}

double EmissionLimited(double spaceCharge, double emission) {
  if (!(spaceCharge > 0.0) || !(emission > 0.0)) return 0.0;
  const double r = spaceCharge / emission;
  return spaceCharge / std::pow(1.0 + std::pow(r, kLimitSharpness), 1.0 / kLimitSharpness);
}

TubeCurrents TubeResponse(const TubeParams& t, double ea, double es, double eg, double vh) {
  const double emission = t.emission * EmissionFraction(t, vh);
  TubeCurrents c;
  c.grid = EmissionLimited(GridCurrent(t, eg), emission);
  if (t.kind == TubeKind::Triode) {
    // Two equal sections with their own cathodes; one grid drive for both.
    c.anode = EmissionLimited(TriodeCurrent(t, ea, eg), emission);
    c.screen = EmissionLimited(TriodeCurrent(t, es, eg), emission);
    return c;
  }
  const PentodeCurrents p = PentodeCurrent(t, ea, es, eg);
  const double cathode = p.anode + p.screen;
  if (cathode > 0.0) {
    const double k = EmissionLimited(cathode, emission) / cathode;
    c.anode = p.anode * k;
    c.screen = p.screen * k;
  }
  return c;
}

TubeCurrents PositiveGridResponse(const TubeParams& t, double ea, double egPositive, double eg, double vh) {
  const double grid = egPositive + eg;
  const double emission = t.emission * EmissionFraction(t, vh);
  double anode = 0;
  if (t.kind == TubeKind::Triode) {
    anode = TriodeCurrent(t, ea, grid);
  } else {
    const PentodeCurrents p = PentodeCurrent(t, ea, ea, grid);
    anode = p.anode + p.screen;
  }
  const double ig = GridCurrent(t, grid);
  TubeCurrents c;
  const double cathode = anode + std::max(ig, 0.0);
  if (cathode > 0.0) {
    const double k = EmissionLimited(cathode, emission) / cathode;
    c.anode = anode * k;
    c.screen = std::max(ig, 0.0) * k;  // the grid current, on the screen channel
    c.grid = c.screen;
  }
  return c;
}

}  // namespace kx::sim
