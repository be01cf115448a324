/*
 * Computes a tube's electrode currents from a flat list of parameters and, on request, their exact
 * derivatives by each parameter. `Evaluate` is the entry for a chosen law: it unpacks the list
 * into the law's own structure, calls the law functions and copies their derivatives back to the
 * places of the list. The order of the parameters is therefore fixed in several places that must
 * change together: the name tables, the unpacking functions, the gradient indices and the offset
 * of the grid's part. The law functions can also be called directly, without gradients.
 */
#include "tubelaw/Laws.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kx::tubelaw {

// The exponent is never positive, so nothing overflows: x = 1000 gives 1000 + 0. `log1p` keeps the
// tiny results far below zero, where 1 + e^x would round to 1.
double SoftPlus(double x) { return std::max(x, 0.0) + std::log1p(std::exp(-std::abs(x))); }

// The derivative of `SoftPlus`. Each branch takes the exponential of a number not above zero; e^x
// / (1 + e^x) alone would be infinity over infinity at x = 1000.
double Logistic(double x) {
  if (x >= 0) return 1.0 / (1.0 + std::exp(-x));
  const double e = std::exp(x);
  return e / (1.0 + e);
}

namespace {

// x * Logistic(x) - SoftPlus(x): how ln(1 + e^(k*u))/k changes with its
// sharpness k (times k^2), without the cancellation of the two nearly equal
// terms at large x.
double SharpnessFactor(double x) {
  // Here the two x terms are cancelled on paper: x / (1 + e) - x is -x * e / (1 + e). At x = 20
  // the result is about -4.3e-8, a difference of two terms near 20.
  if (x > 0) {
    const double e = std::exp(-x);
    return -x * e / (1.0 + e) - std::log1p(e);
  }
  const double e = std::exp(x);
  return x * e / (1.0 + e) - std::log1p(e);
}

}  // namespace

// Gradient order: mu, ex, kg1, kp, kvb. It is cleared first, so that an early return leaves zeros
// to match the zero current.
double KorenTriode(const KorenParams& p, double va, double vg, std::array<double, 5>* grad) {
  if (grad) grad->fill(0.0);
  if (!(va > 0.0)) return 0.0;
  const double s = std::sqrt(p.kvb + va * va);
  const double x = p.kp * (1.0 / p.mu + vg / s);
  const double e1 = va * SoftPlus(x) / p.kp;
  // Far below cut-off `SoftPlus` underflows to 0. Leaving here keeps the gradient from dividing by
  // e1 or taking its logarithm.
  if (!(e1 > 0.0)) return 0.0;
  // With the simulator's 12AX7 at 250 V and -2 V: s is 250.6, x about 1.21, e1 about 0.61, and the
  // current about 0.95 mA.
  const double i = 2.0 * std::pow(e1, p.ex) / p.kg1;
  if (grad) {
    const double sig = Logistic(x);
    // mu, kp and kvb act only through e1, so their derivatives are this factor times that of e1;
    // ex and kg1 act on the current directly.
    const double dIdE1 = p.ex * i / e1;
    (*grad)[0] = dIdE1 * (-va * sig / (p.mu * p.mu));
    (*grad)[1] = i * std::log(e1);
    (*grad)[2] = -i / p.kg1;
    (*grad)[3] = dIdE1 * va / (p.kp * p.kp) * SharpnessFactor(x);
    (*grad)[4] = dIdE1 * (-va * sig * vg / (2.0 * s * s * s));
  }
  return i;
}

// Gradient order: mu, ex, kg1, kg2, kp, kvb. The anode current does not depend on kg2, nor the
// screen current on kg1, kp or kvb, so those places stay zero.
PentodeCurrents KorenPentode(const KorenParams& p, double va, double vs, double vg,
                             std::array<double, 6>* anodeGrad, std::array<double, 6>* screenGrad) {
  if (anodeGrad) anodeGrad->fill(0.0);
  if (screenGrad) screenGrad->fill(0.0);
  PentodeCurrents c;
  if (!(vs > 0.0)) return c;
  const double x = p.kp * (1.0 / p.mu + vg / vs);
  const double e1 = vs * SoftPlus(x) / p.kp;
  if (e1 > 0.0 && va > 0.0) {
    const double a = 2.0 * std::pow(e1, p.ex) / p.kg1;
    // This shapes the knee: at va = kvb it is pi/4, half its limit. An infinite va gives pi/2,
    // which the simulator uses to get the current far above the knee.
    const double t = std::atan(va / p.kvb);
    c.anode = a * t;
    if (anodeGrad) {
      const double sig = Logistic(x);
      const double dIdE1 = p.ex * c.anode / e1;
      (*anodeGrad)[0] = dIdE1 * (-vs * sig / (p.mu * p.mu));
      (*anodeGrad)[1] = c.anode * std::log(e1);
      (*anodeGrad)[2] = -c.anode / p.kg1;
      (*anodeGrad)[4] = dIdE1 * vs / (p.kp * p.kp) * SharpnessFactor(x);
      (*anodeGrad)[5] = -a * va / (p.kvb * p.kvb + va * va);
    }
  }
  // The screen has a sharp cut-off and does not depend on va. With mu = 11 and 250 V on the screen
  // it ends at vg = -22.7 V; below that `pow` would get a negative base.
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

// A smooth diode: m is about vg well above zero and fades out below it, where Ig0 remains.
// Gradient order: Gg, Cg, xi, Ig0.
double GridCurrent(const GridParams& p, double vg, std::array<double, 4>* grad) {
  const double x = p.Cg * vg;
  const double m = SoftPlus(x) / p.Cg;
  const double power = m > 0.0 ? std::pow(m, p.xi) : 0.0;
  if (grad) {
    (*grad)[0] = power;
    (*grad)[1] = m > 0.0 ? p.Gg * p.xi * power / m * SharpnessFactor(x) / (p.Cg * p.Cg) : 0.0;
    (*grad)[2] = m > 0.0 ? p.Gg * power * std::log(m) : 0.0;
    (*grad)[3] = 1.0;
  }
  return p.Gg * power + p.Ig0;
}

// Gives the whole cathode current; callers subtract the grid's share to get the anode's. Gradient
// order: G, C, mu, gamma.
double DempwolfCathode(const DempwolfParams& p, double va, double vg, std::array<double, 4>* grad) {
  if (grad) grad->fill(0.0);
  const double drive = va / p.mu + vg;
  const double x = p.C * drive;
  const double l = SoftPlus(x) / p.C;
  if (!(l > 0.0)) return 0.0;
  const double i = p.G * std::pow(l, p.gamma);
  if (grad) {
    const double dIdL = p.gamma * i / l;
    (*grad)[0] = i / p.G;
    (*grad)[1] = dIdL * SharpnessFactor(x) / (p.C * p.C);
    (*grad)[2] = dIdL * Logistic(x) * (-va / (p.mu * p.mu));
    (*grad)[3] = i * std::log(l);
  }
  return i;
}

std::string_view LawName(Law law) {
  switch (law) {
    case Law::Triode:
      return "triode";
    case Law::Pentode:
      return "pentode";
    case Law::TriodeGrid:
      return "triode-grid";
    case Law::Dempwolf:
      break;
  }
  return "dempwolf";
}

std::string_view LawTitle(Law law) {
  switch (law) {
    case Law::Triode:
      return "Koren triode";
    case Law::Pentode:
      return "Koren pentode";
    case Law::TriodeGrid:
      return "Koren triode with grid current";
    case Law::Dempwolf:
      break;
  }
  return "Dempwolf-Zoelzer triode";
}

// The match is exact, including case. `law` is left as it was when no name fits.
bool LawFromName(std::string_view name, Law& law) {
  for (Law l : kLaws)
    if (LawName(l) == name) {
      law = l;
      return true;
    }
  return false;
}

// The order of these names defines the parameter list that the functions below index. The tables
// are static, so the returned reference stays valid.
const std::vector<std::string_view>& ParameterNames(Law law) {
  static const std::vector<std::string_view> triode = {"mu", "ex", "kg1", "kp", "kvb"};
  static const std::vector<std::string_view> pentode = {"mu", "ex", "kg1", "kg2", "kp", "kvb"};
  static const std::vector<std::string_view> triodeGrid = {"mu", "ex", "kg1", "kp", "kvb",
                                                           "Gg", "Cg", "xi",  "Ig0"};
  static const std::vector<std::string_view> dempwolf = {"G", "C", "mu", "gamma", "Gg", "Cg", "xi", "Ig0"};
  switch (law) {
    case Law::Triode:
      return triode;
    case Law::Pentode:
      return pentode;
    case Law::TriodeGrid:
      return triodeGrid;
    case Law::Dempwolf:
      break;
  }
  return dempwolf;
}

bool HasGridCurrent(Law law) { return law == Law::TriodeGrid || law == Law::Dempwolf; }
bool IsPentode(Law law) { return law == Law::Pentode; }

// The triode laws have no kg2, so kp and kvb sit one place earlier than in the pentode's list. `p`
// must hold all of the law's parameters, as no length is checked.
KorenParams KorenOf(Law law, std::span<const double> p) {
  KorenParams k;
  if (law == Law::Pentode) {
    k.mu = p[0], k.ex = p[1], k.kg1 = p[2], k.kg2 = p[3], k.kp = p[4], k.kvb = p[5];
  } else if (law != Law::Dempwolf) {
    k.mu = p[0], k.ex = p[1], k.kg1 = p[2], k.kp = p[3], k.kvb = p[4];
  }
  return k;
}

GridParams GridOf(Law law, std::span<const double> p) {
  if (law == Law::TriodeGrid) return {p[5], p[6], p[7], p[8]};
  if (law == Law::Dempwolf) return {p[4], p[5], p[6], p[7]};
  return {};
}

DempwolfParams DempwolfOf(std::span<const double> p) { return {p[0], p[1], p[2], p[3]}; }

Currents Evaluate(Law law, std::span<const double> p, const Electrodes& at, Gradients* grad) {
  Currents c;
  // The copies below fill only the places a law uses, so the rest must be zeroed first.
  if (grad) *grad = Gradients{};
  switch (law) {
    case Law::Triode:
    case Law::TriodeGrid: {
      std::array<double, 5> g{};
      c.anode = KorenTriode(KorenOf(law, p), at.va, at.vg, grad ? &g : nullptr);
      if (grad) std::copy(g.begin(), g.end(), grad->anode.begin());
      break;
    }
    case Law::Pentode: {
      std::array<double, 6> ga{}, gs{};
      const PentodeCurrents pc =
          KorenPentode(KorenOf(law, p), at.va, at.vs, at.vg, grad ? &ga : nullptr, grad ? &gs : nullptr);
      c.anode = pc.anode;
      c.screen = pc.screen;
      if (grad) {
        std::copy(ga.begin(), ga.end(), grad->anode.begin());
        std::copy(gs.begin(), gs.end(), grad->screen.begin());
      }
      break;
    }
    case Law::Dempwolf: {
      std::array<double, 4> g{};
      c.anode = DempwolfCathode(DempwolfOf(p), at.va, at.vg, grad ? &g : nullptr);
      if (grad) std::copy(g.begin(), g.end(), grad->anode.begin());
      break;
    }
  }
  if (HasGridCurrent(law)) {
    // The grid's four parameters follow the five of Koren's triode or the four of the Dempwolf
    // cathode.
    const std::size_t first = law == Law::TriodeGrid ? 5 : 4;
    std::array<double, 4> g{};
    c.grid = GridCurrent(GridOf(law, p), at.vg, grad ? &g : nullptr);
    if (grad)
      for (std::size_t j = 0; j < 4; ++j) grad->grid[first + j] = g[j];
    if (law == Law::Dempwolf) {
      // The anode gets what the grid does not take.
      c.anode -= c.grid;
      // The cathode current does not depend on the grid's parameters, so these places hold just
      // the negated grid derivatives.
      if (grad)
        for (std::size_t j = 0; j < 4; ++j) grad->anode[first + j] = -g[j];
    }
  }
  return c;
}

}  // namespace kx::tubelaw
