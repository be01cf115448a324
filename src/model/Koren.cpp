/*
 * Puts Koren's parameters into a flat vector, with kg2 only for the pentode, and leaves the way
 * back and the names to tubelaw.
 */
#include "model/Koren.h"

namespace kx::model {

std::vector<double> ParameterVector(ModelKind kind, const KorenParams& p) {
  if (kind == ModelKind::Pentode) return {p.mu, p.ex, p.kg1, p.kg2, p.kp, p.kvb};
  return {p.mu, p.ex, p.kg1, p.kp, p.kvb};
}

KorenParams ParamsFromVector(ModelKind kind, const std::vector<double>& v) {
  return tubelaw::KorenOf(kind, v);
}

const char* KindName(ModelKind kind) { return tubelaw::LawName(kind).data(); }

}  // namespace kx::model
