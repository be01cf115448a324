/*
 * Prints the label texts of a quick-test panel on standard output, as tab-separated name and text
 * lines or as an aligned table. The texts go out as the panel holds them; no value is computed or
 * rounded here. Both panels share one template for the tab-separated form, while the tables are
 * laid out by hand.
 */
#include "batch/ResultPrinting.h"

#include <array>
#include <cstdio>
#include <string>

#include "quicktest/ResultLabels.h"

namespace kx::batch {

namespace {

// Each entry pairs a name with a pointer to a member of the panel, so the label table alone
// decides which lines appear and in what order.
template <class Panel, std::size_t N>
void printTsv(const Panel& p, const std::array<ResultLabel<Panel>, N>& labels) {
  for (const auto& [name, text] : labels) std::printf("%s\t%s\n", name, (p.*text).c_str());
}

}  // namespace

void PrintTriode(const QTTriodePanel& p, bool tsv) {
  if (tsv) {
    printTsv(p, kTriodeResults);
    return;
  }
  std::printf("%-10s %-16s %-16s\n", "", "section 1", "section 2");
  // The widths are minimums: a longer text shifts the columns after it and is not cut. The joined
  // strings live until printf returns, which keeps their c_str() valid.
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
    printTsv(p, kPentodeResults);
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
  // The percent sign is added here, so an empty label still prints " %".
  std::printf("%-10s %-16s\n", "emission", (p.lblIaProc + " %").c_str());
}

}  // namespace kx::batch
