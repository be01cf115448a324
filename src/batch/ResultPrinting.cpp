#include "batch/ResultPrinting.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kx::batch {

namespace {

using Labels = std::vector<std::pair<const char*, const std::string*>>;

// The result labels in the order the windows lay them out.
Labels triodeLabels(const QTTriodePanel& p) {
  return {{"lblVa1Ia1", &p.lblVa1Ia1},
          {"lblVa1Ia1ohm", &p.lblVa1Ia1ohm},
          {"lblIa1Vg", &p.lblIa1Vg},
          {"lblIa1VgmA", &p.lblIa1VgmA},
          {"lblMu1", &p.lblMu1},
          {"lblVa2Ia2", &p.lblVa2Ia2},
          {"lblVa2Ia2ohm", &p.lblVa2Ia2ohm},
          {"lblIa2Vg", &p.lblIa2Vg},
          {"lblIa2VgmA", &p.lblIa2VgmA},
          {"lblMu2", &p.lblMu2},
          {"lblIa1", &p.lblIa1},
          {"lblVa1", &p.lblVa1},
          {"lblIa1Proc", &p.lblIa1Proc},
          {"lblIa2", &p.lblIa2},
          {"lblVa2", &p.lblVa2},
          {"lblIa2Proc", &p.lblIa2Proc}};
}

Labels pentodeLabels(const QTPentodePanel& p) {
  return {{"lblVaIa", &p.lblVaIa},       {"lblVaIaohm", &p.lblVaIaohm}, {"lblIaVs", &p.lblIaVs},
          {"lblIaVsmA", &p.lblIaVsmA},   {"lblIaVg", &p.lblIaVg},       {"lblIaVgmA", &p.lblIaVgmA},
          {"lblIsVa", &p.lblIsVa},       {"lblIsVamA", &p.lblIsVamA},   {"lblVsIs", &p.lblVsIs},
          {"lblVsIsohm", &p.lblVsIsohm}, {"lblIsVg", &p.lblIsVg},       {"lblIsVgmA", &p.lblIsVgmA},
          {"lblMu", &p.lblMu},           {"lblIa", &p.lblIa},           {"lblVa", &p.lblVa},
          {"lblIs", &p.lblIs},           {"lblVs", &p.lblVs},           {"lblIaProc", &p.lblIaProc}};
}

void printTsv(const Labels& labels) {
  for (const auto& [name, value] : labels) std::printf("%s\t%s\n", name, value->c_str());
}

}  // namespace

void PrintTriode(const QTTriodePanel& p, bool tsv) {
  if (tsv) {
    printTsv(triodeLabels(p));
    return;
  }
  std::printf("%-10s %-16s %-16s\n", "", "section 1", "section 2");
  std::printf("%-10s %-16s %-16s\n", "Ra", (p.lblVa1Ia1 + " " + p.lblVa1Ia1ohm).c_str(),
              (p.lblVa2Ia2 + " " + p.lblVa2Ia2ohm).c_str());
  std::printf("%-10s %-16s %-16s\n", "gm", (p.lblIa1Vg + " " + p.lblIa1VgmA).c_str(),
              (p.lblIa2Vg + " " + p.lblIa2VgmA).c_str());
  std::printf("%-10s %-16s %-16s\n", "mu", p.lblMu1.c_str(), p.lblMu2.c_str());
  std::printf("%-10s %-16s %-16s\n", "I (mA)", p.lblIa1.c_str(), p.lblIa2.c_str());
  std::printf("%-10s %-16s %-16s\n", "V (V)", p.lblVa1.c_str(), p.lblVa2.c_str());
  std::printf("%-10s %-16s %-16s\n", "emission", (p.lblIa1Proc + " %").c_str(),
              (p.lblIa2Proc + " %").c_str());
}

void PrintPentode(const QTPentodePanel& p, bool tsv) {
  if (tsv) {
    printTsv(pentodeLabels(p));
    return;
  }
  std::printf("%-10s %-16s %-10s %-16s\n", "Ra", (p.lblVaIa + " " + p.lblVaIaohm).c_str(), "dIs/dVa",
              (p.lblIsVa + " " + p.lblIsVamA).c_str());
  std::printf("%-10s %-16s %-10s %-16s\n", "dIa/dVs", (p.lblIaVs + " " + p.lblIaVsmA).c_str(), "dVs/dIs",
              (p.lblVsIs + " " + p.lblVsIsohm).c_str());
  std::printf("%-10s %-16s %-10s %-16s\n", "gm", (p.lblIaVg + " " + p.lblIaVgmA).c_str(), "dIs/dVg",
              (p.lblIsVg + " " + p.lblIsVgmA).c_str());
  std::printf("%-10s %-16s\n", "mu", p.lblMu.c_str());
  std::printf("%-10s %-16s %-10s %-16s\n", "Ia (mA)", p.lblIa.c_str(), "Va (V)", p.lblVa.c_str());
  std::printf("%-10s %-16s %-10s %-16s\n", "Is (mA)", p.lblIs.c_str(), "Vs (V)", p.lblVs.c_str());
  std::printf("%-10s %-16s\n", "emission", (p.lblIaProc + " %").c_str());
}

}  // namespace kx::batch
