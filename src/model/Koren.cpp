/*
 * Computes tube currents from Koren's triode and pentode formulas, with optional gradients over
 * the parameters, and converts the parameters to and from a flat vector. The names, the vectors
 * and the gradient slots share one order per kind, so a change to one has to be made in all.
 */
#include "model/Koren.h"

#include <cmath>

namespace kx::model {

const std::vector<std::string_view>& ParameterNames(ModelKind kind) {
  static const std::vector<std::string_view> triode = {"mu", "ex", "kg1", "kp", "kvb"};
  static const std::vector<std::string_view> pentode = {"mu", "ex", "kg1", "kg2", "kp", "kvb"};
  return kind == ModelKind::Triode ? triode : pentode;
}

std::vector<double> ParameterVector(ModelKind kind, const KorenParams& p) {
  if (kind == ModelKind::Triode) return {p.mu, p.ex, p.kg1, p.kp, p.kvb};
  return {p.mu, p.ex, p.kg1, p.kg2, p.kp, p.kvb};
}

// v needs 5 values for a triode and 6 for a pentode; the size is not checked. For a triode kg2
// keeps its default.
KorenParams ParamsFromVector(ModelKind kind, const std::vector<double>& v) {
  KorenParams p;
  if (kind == ModelKind::Triode) {
    p.mu = v[0], p.ex = v[1], p.kg1 = v[2], p.kp = v[3], p.kvb = v[4];
  } else {
    p.mu = v[0], p.ex = v[1], p.kg1 = v[2], p.kg2 = v[3], p.kp = v[4], p.kvb = v[5];
  }
  return p;
}

const char* KindName(ModelKind kind) { return kind == ModelKind::Triode ? "triode" : "pentode"; }

// Equals ln(1 + e^x) without overflow: at x = 1000 it gives 1000 + ln(1 + 0).
double SoftPlus(double x) { return std::max(x, 0.0) + std::log1p(std::exp(-std::abs(x))); }

double Logistic(double x) {
  // Both branches take exp of a value no greater than 0, so it cannot overflow.
  if (x >= 0) return 1.0 / (1.0 + std::exp(-x));
  const double e = std::exp(x);
  return e / (1.0 + e);
}

namespace {

// x * Logistic(x) - SoftPlus(x), the kp-derivative's factor, without the
// cancellation of the two nearly equal terms at large x.
double KpFactor(double x) {
  // For x > 0, x is taken out of both terms by hand, leaving only the small remainders.
  if (x > 0) {
    const double e = std::exp(-x);
    return -x * e / (1.0 + e) - std::log1p(e);
  }
  const double e = std::exp(x);
  return x * e / (1.0 + e) - std::log1p(e);
}

}  // namespace

double TriodeAnodeCurrent(const KorenParams& p, double va, double vg, std::array<double, 5>* grad) {
  if (grad) grad->fill(0.0);
  // Written as a negation so that NaN also yields 0.
  if (!(va > 0.0)) return 0.0;
  const double s = std::sqrt(p.kvb + va * va);
  const double x = p.kp * (1.0 / p.mu + vg / s);
  const double l = SoftPlus(x);
  const double e1 = va * l / p.kp;
  // Far below cut-off SoftPlus underflows to 0, and the logarithm and division below would fail.
  if (!(e1 > 0.0)) return 0.0;
  const double i = 2.0 * std::pow(e1, p.ex) / p.kg1;
  if (grad) {
    const double sig = Logistic(x);
    const double dIdE1 = p.ex * i / e1;
    (*grad)[0] = dIdE1 * (-va * sig / (p.mu * p.mu));
    (*grad)[1] = i * std::log(e1);
    (*grad)[2] = -i / p.kg1;
    (*grad)[3] = dIdE1 * va / (p.kp * p.kp) * KpFactor(x);
    (*grad)[4] = dIdE1 * (-va * sig * vg / (2.0 * s * s * s));
  }
  return i;
}

PentodeCurrents PentodeCurrent(const KorenParams& p, double va, double vs, double vg,
                               std::array<double, 6>* anodeGrad, std::array<double, 6>* screenGrad) {
  if (anodeGrad) anodeGrad->fill(0.0);
  if (screenGrad) screenGrad->fill(0.0);
  PentodeCurrents c;
  if (!(vs > 0.0)) return c;
  const double x = p.kp * (1.0 / p.mu + vg / vs);
  const double l = SoftPlus(x);
  const double e1 = vs * l / p.kp;
  if (e1 > 0.0 && va > 0.0) {
    const double a = 2.0 * std::pow(e1, p.ex) / p.kg1;
    const double t = std::atan(va / p.kvb);
    c.anode = a * t;
    // Slot 3 stays 0, as the anode current does not depend on kg2.
    if (anodeGrad) {
      const double sig = Logistic(x);
      const double dIdE1 = p.ex * c.anode / e1;
      (*anodeGrad)[0] = dIdE1 * (-vs * sig / (p.mu * p.mu));
      (*anodeGrad)[1] = c.anode * std::log(e1);
      (*anodeGrad)[2] = -c.anode / p.kg1;
      (*anodeGrad)[4] = dIdE1 * vs / (p.kp * p.kp) * KpFactor(x);
      (*anodeGrad)[5] = -a * va / (p.kvb * p.kvb + va * va);
    }
  }
  // The screen uses the plain sum and cuts off sharply: with vs = 250 and mu = 10, at vg = -25. It
  // flows even when va is 0.
  const double drive = vg + vs / p.mu;
  if (drive > 0.0) {
    c.screen = std::pow(drive, p.ex) / p.kg2;
    if (screenGrad) {
      (*screenGrad)[0] = p.ex * c.screen / drive * (-vs / (p.mu * p.mu));
      (*screenGrad)[1] = c.screen * std::log(drive);
      (*screenGrad)[3] = -c.screen / p.kg2;
    }
  }
  return c;
}

}  // namespace kx::model
