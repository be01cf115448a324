#pragma once
// The tube laws in volts and amperes, with their derivatives by each
// parameter (the fit's Jacobian):
//
//   Koren's triode:   E1 = Va/kp * ln(1 + exp(kp * (1/mu + Vg/sqrt(kvb + Va^2))))
//                     Ia = 2 * E1^ex / kg1
//   Koren's pentode:  E1 = Vs/kp * ln(1 + exp(kp * (1/mu + Vg/Vs)))
//                     Ia = 2 * E1^ex / kg1 * atan(Va/kvb),  Is = (Vg + Vs/mu)^ex / kg2
//   the grid:         Ig = Gg * (ln(1 + exp(Cg * Vg)) / Cg)^xi + Ig0
//   Dempwolf-Zoelzer: Ik = G * (ln(1 + exp(C * (Va/mu + Vg))) / C)^gamma,  Ia = Ik - Ig
//
// kg1 belongs to the 2 * E1^ex / kg1 form. No power of a negative number is
// ever taken, and the soft-plus never overflows.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace kx::tubelaw {

// ln(1 + e^x) without overflow, and its derivative 1 / (1 + e^-x).
double SoftPlus(double x);
double Logistic(double x);

struct KorenParams {
  double mu = 0, ex = 0, kg1 = 0, kg2 = 0, kp = 0, kvb = 0;  // kg2: pentode only
};

// Koren's triode anode current; 0 at va <= 0. `grad`: by mu ex kg1 kp kvb.
double KorenTriode(const KorenParams& p, double va, double vg, std::array<double, 5>* grad = nullptr);

struct PentodeCurrents {
  double anode = 0, screen = 0;  // A
};
// Koren's pentode; both 0 at vs <= 0, the anode's 0 at va <= 0. Gradients by
// mu ex kg1 kg2 kp kvb.
PentodeCurrents KorenPentode(const KorenParams& p, double va, double vs, double vg,
                             std::array<double, 6>* anodeGrad = nullptr,
                             std::array<double, 6>* screenGrad = nullptr);

struct GridParams {
  double Gg = 0, Cg = 0, xi = 0, Ig0 = 0;
};
// The grid current; `grad` by Gg Cg xi Ig0.
double GridCurrent(const GridParams& p, double vg, std::array<double, 4>* grad = nullptr);

struct DempwolfParams {
  double G = 0, C = 0, mu = 0, gamma = 0;
};
// The cathode current of the Dempwolf-Zoelzer triode; `grad` by G C mu gamma.
double DempwolfCathode(const DempwolfParams& p, double va, double vg, std::array<double, 4>* grad = nullptr);

// The published sets.
inline constexpr GridParams kDempwolf12AX7Grid{6.177e-4, 9.901, 1.314, 8.025e-8};
inline constexpr DempwolfParams kDempwolf12AX7{2.242e-3, 3.40, 103.2, 1.26};

// ---- the laws as the fit and the subcircuits name them -----------------------

enum class Law {
  Triode,      // Koren's triode
  Pentode,     // Koren's pentode
  TriodeGrid,  // Koren's triode with the grid current
  Dempwolf,    // the Dempwolf-Zoelzer triode with its grid current
};
inline constexpr std::array<Law, 4> kLaws{Law::Triode, Law::Pentode, Law::TriodeGrid, Law::Dempwolf};
inline constexpr std::size_t kMaxParameters = 9;
using Gradient = std::array<double, kMaxParameters>;

// "triode", "pentode", "triode-grid", "dempwolf": the command line's names.
std::string_view LawName(Law law);
// What a person reads: "Koren triode", "Dempwolf-Zoelzer triode", ...
std::string_view LawTitle(Law law);
bool LawFromName(std::string_view name, Law& law);
// The parameter names in the order of the law's parameter vector:
// triode mu ex kg1 kp kvb; pentode mu ex kg1 kg2 kp kvb; triode-grid mu ex kg1
// kp kvb Gg Cg xi Ig0; dempwolf G C mu gamma Gg Cg xi Ig0.
const std::vector<std::string_view>& ParameterNames(Law law);
bool HasGridCurrent(Law law);
bool IsPentode(Law law);

struct Electrodes {
  double va = 0, vs = 0, vg = 0;  // to the cathode, V
};
struct Currents {
  double anode = 0, screen = 0, grid = 0;  // A
};
struct Gradients {
  Gradient anode{}, screen{}, grid{};
};
// The currents of a law at the electrode voltages; `grad`, when given, their
// derivatives by each parameter of `p` (in ParameterNames order).
Currents Evaluate(Law law, std::span<const double> p, const Electrodes& at, Gradients* grad = nullptr);

KorenParams KorenOf(Law law, std::span<const double> p);
GridParams GridOf(Law law, std::span<const double> p);  // zero for a law without grid current
DempwolfParams DempwolfOf(std::span<const double> p);

}  // namespace kx::tubelaw
