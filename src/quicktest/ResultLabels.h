#pragma once
// The result labels of the two quick-test windows: their names and the panel
// text each shows, in the order the windows lay them out. The windows name
// their labels from these tables, and a batch quick test prints them in this
// order (--tsv), so the names exist once.

#include <array>
#include <string>
#include <string_view>

#include "app/Panels.h"

namespace kx {

template <class Panel>
struct ResultLabel {
  const char* name;
  std::string Panel::*text;
};

inline constexpr std::array<ResultLabel<QTTriodePanel>, 16> kTriodeResults{{
    {"lblVa1Ia1", &QTTriodePanel::lblVa1Ia1},
    {"lblVa1Ia1ohm", &QTTriodePanel::lblVa1Ia1ohm},
    {"lblIa1Vg", &QTTriodePanel::lblIa1Vg},
    {"lblIa1VgmA", &QTTriodePanel::lblIa1VgmA},
    {"lblMu1", &QTTriodePanel::lblMu1},
    {"lblVa2Ia2", &QTTriodePanel::lblVa2Ia2},
    {"lblVa2Ia2ohm", &QTTriodePanel::lblVa2Ia2ohm},
    {"lblIa2Vg", &QTTriodePanel::lblIa2Vg},
    {"lblIa2VgmA", &QTTriodePanel::lblIa2VgmA},
    {"lblMu2", &QTTriodePanel::lblMu2},
    {"lblIa1", &QTTriodePanel::lblIa1},
    {"lblVa1", &QTTriodePanel::lblVa1},
    {"lblIa1Proc", &QTTriodePanel::lblIa1Proc},
    {"lblIa2", &QTTriodePanel::lblIa2},
    {"lblVa2", &QTTriodePanel::lblVa2},
    {"lblIa2Proc", &QTTriodePanel::lblIa2Proc},
}};

inline constexpr std::array<ResultLabel<QTPentodePanel>, 18> kPentodeResults{{
    {"lblVaIa", &QTPentodePanel::lblVaIa},
    {"lblVaIaohm", &QTPentodePanel::lblVaIaohm},
    {"lblIaVs", &QTPentodePanel::lblIaVs},
    {"lblIaVsmA", &QTPentodePanel::lblIaVsmA},
    {"lblIaVg", &QTPentodePanel::lblIaVg},
    {"lblIaVgmA", &QTPentodePanel::lblIaVgmA},
    {"lblIsVa", &QTPentodePanel::lblIsVa},
    {"lblIsVamA", &QTPentodePanel::lblIsVamA},
    {"lblVsIs", &QTPentodePanel::lblVsIs},
    {"lblVsIsohm", &QTPentodePanel::lblVsIsohm},
    {"lblIsVg", &QTPentodePanel::lblIsVg},
    {"lblIsVgmA", &QTPentodePanel::lblIsVgmA},
    {"lblMu", &QTPentodePanel::lblMu},
    {"lblIa", &QTPentodePanel::lblIa},
    {"lblVa", &QTPentodePanel::lblVa},
    {"lblIs", &QTPentodePanel::lblIs},
    {"lblVs", &QTPentodePanel::lblVs},
    {"lblIaProc", &QTPentodePanel::lblIaProc},
}};

inline constexpr const auto& ResultsOf(const QTTriodePanel*) { return kTriodeResults; }
inline constexpr const auto& ResultsOf(const QTPentodePanel*) { return kPentodeResults; }

// The name of the result label that shows `text`; empty for a text that is
// no result.
template <class Panel>
constexpr std::string_view ResultName(std::string Panel::*text) {
  for (const auto& r : ResultsOf(static_cast<const Panel*>(nullptr)))
    if (r.text == text) return r.name;
  return {};
}

}  // namespace kx
