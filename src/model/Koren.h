#pragma once
// Koren's triode and pentode equations as the fitted models use them, in
// volts and amperes, with their derivatives by each parameter (the fit's
// Jacobian). The parameter meanings are Koren's own; kg1 belongs to the
// 2 * E1^ex / kg1 form.

#include <array>
#include <string_view>
#include <vector>

namespace kx::model {

enum class ModelKind { Triode, Pentode };

struct KorenParams {
  double mu = 0, ex = 0, kg1 = 0, kg2 = 0, kp = 0, kvb = 0;  // kg2: pentode only
};

// Parameter names in the order the program reports them:
// triode mu ex kg1 kp kvb, pentode mu ex kg1 kg2 kp kvb.
const std::vector<std::string_view>& ParameterNames(ModelKind kind);
// The parameters in that order, and back.
std::vector<double> ParameterVector(ModelKind kind, const KorenParams& p);
KorenParams ParamsFromVector(ModelKind kind, const std::vector<double>& v);
const char* KindName(ModelKind kind);  // "triode", "pentode"

// ln(1 + e^x) without overflow, and its derivative 1 / (1 + e^-x).
double SoftPlus(double x);
double Logistic(double x);

// Anode current of the triode (A) at anode va and grid vg (V) to the cathode;
// 0 at va <= 0. `grad`, when given, receives dI/dparameter in the order of
// ParameterNames(Triode).
double TriodeAnodeCurrent(const KorenParams& p, double va, double vg, std::array<double, 5>* grad = nullptr);

struct PentodeCurrents {
  double anode = 0, screen = 0;  // A
};
// Anode and screen currents of the pentode (A); 0 at vs <= 0. The screen
// current does not depend on the anode. Gradients in the order of
// ParameterNames(Pentode).
PentodeCurrents PentodeCurrent(const KorenParams& p, double va, double vs, double vg,
                               std::array<double, 6>* anodeGrad = nullptr,
                               std::array<double, 6>* screenGrad = nullptr);

}  // namespace kx::model
