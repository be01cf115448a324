#pragma once
// The tube laws as the fitted models name them (the laws themselves are in
// tubelaw/, shared with the simulated instrument): Koren's triode and
// pentode, Koren's triode with grid current, and the Dempwolf-Zoelzer triode.
// The parameter meanings are the laws' own; kg1 belongs to the
// 2 * E1^ex / kg1 form.

#include <array>
#include <string_view>
#include <vector>

#include "tubelaw/Laws.h"

namespace kx::model {

// The model a family is fitted with.
using ModelKind = tubelaw::Law;
using tubelaw::KorenParams;
using tubelaw::Logistic;
using tubelaw::ParameterNames;
using tubelaw::PentodeCurrents;
using tubelaw::SoftPlus;

// Koren's parameters in the order of ParameterNames (triode mu ex kg1 kp kvb,
// pentode mu ex kg1 kg2 kp kvb), and back; for the two Koren laws.
std::vector<double> ParameterVector(ModelKind kind, const KorenParams& p);
KorenParams ParamsFromVector(ModelKind kind, const std::vector<double>& v);
// "triode", "pentode", "triode-grid", "dempwolf".
const char* KindName(ModelKind kind);

// Koren's triode anode current (A); 0 at va <= 0. `grad`: by mu ex kg1 kp kvb.
inline double TriodeAnodeCurrent(const KorenParams& p, double va, double vg,
                                 std::array<double, 5>* grad = nullptr) {
  return tubelaw::KorenTriode(p, va, vg, grad);
}
// Koren's pentode (A); 0 at vs <= 0. Gradients by mu ex kg1 kg2 kp kvb.
inline PentodeCurrents PentodeCurrent(const KorenParams& p, double va, double vs, double vg,
                                      std::array<double, 6>* anodeGrad = nullptr,
                                      std::array<double, 6>* screenGrad = nullptr) {
  return tubelaw::KorenPentode(p, va, vs, vg, anodeGrad, screenGrad);
}

}  // namespace kx::model
