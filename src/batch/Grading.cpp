/*
 * Drives the App through its button handlers for one tube after another: a label is asked for, the
 * heater started, the quick test run, and the result printed and kept. Prompts and messages go to
 * standard error and results to standard output, so a script can read the tables alone. Kept
 * records gather in a vector that PrintPairs matches once the input ends; a link fault or an
 * interruption returns before that matching.
 */
#include "batch/Grading.h"

#include <cstdio>
#include <vector>

#include "app/NumberText.h"
#include "batch/BatchAdapters.h"
#include "batch/LibraryCommands.h"
#include "batch/ResultPrinting.h"
#include "batch/Signals.h"
#include "instrument/Measurement.h"
#include "library/MatchedTubes.h"
#include "quicktest/QuickTest.h"

namespace kx::batch {
namespace {

constexpr const char* kFirstLabel = "T01";
constexpr double kGradingTolerancePercent = 10;

// Asks for a label on standard error; empty when the input has ended (or a
// signal cut the wait short).
std::optional<std::string> AskLabel(std::istream& in, const std::string& prompt, const std::string& next) {
  std::fprintf(stderr, "%s [%s]: ", prompt.c_str(), next.c_str());
  std::fflush(stderr);
  std::string line;
  // The signal is checked even when a line was read, so a label typed as the run is told to stop
  // is dropped.
  if (!std::getline(in, line) || Interrupted()) {
    std::fputs("\n", stderr);
    return std::nullopt;
  }
  const auto first = line.find_first_not_of(" \t\r");
  // A blank line accepts the proposed label; nullopt stays reserved for the end of the box.
  if (first == std::string::npos) return next;
  // For "  T05 \r" the first kept character is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters
  // remain.
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

std::string Rounded(const std::optional<double>& v) { return v ? ShortForm(Decimals(*v, 3)) : "-"; }

void PrintPairs(const std::vector<library::TubeRecord>& kept, const QuickTestArgs& args) {
  const auto m = library::MatchKept(kept, library::MatchBy::QuickTest, 2, kGradingTolerancePercent);
  if (m.sets.empty()) {
    Report("no pair of " + args.tube + " within " + ShortForm(kGradingTolerancePercent) + " % among the " +
           std::to_string(m.tubes.size()) + " tubes tested");
    return;
  }
  std::printf("== matched pairs ==\n");
  std::printf("set\tlabel\tIa (mA)\tgm (mA/V)\tmu\temission (%%)\tsource\n");
  for (std::size_t k = 0; k < m.sets.size(); ++k) {
    for (std::size_t i : m.sets[k].members) {
      const library::TubeRecord& t = m.tubes[i];
      std::printf("%zu\t%s\t%s\t%s\t%s\t%s\t%s\n", k + 1, t.label.c_str(), Rounded(t.key.iaOp).c_str(),
                  Rounded(t.key.gm).c_str(), Rounded(t.key.mu).c_str(), Rounded(t.key.emission).c_str(),
                  t.source.empty() ? "-" : t.source.c_str());
    }
    const std::string mark = library::SimulatedMark(m, m.sets[k]);
    std::printf("%zu\tspread\t%s%s\n", k + 1, ShortForm(Decimals(m.sets[k].spread, 2)).c_str(),
                mark.empty() ? "" : ("\t" + mark).c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int GradeTubes(App& app, library::Library& lib, const QuickTestArgs& args, std::istream& in,
               const std::function<Outcome(Outcome)>& note) {
  const bool triode = args.kind == kQuickTestTriode;
  std::vector<library::TubeRecord> kept;
  std::string next = args.label.empty() ? kFirstLabel : args.label;
  auto label = AskLabel(in, "Put the first " + args.tube + " in the socket; its label", next);
  int status = kExitOk;
  while (label && !Interrupted()) {
    // Supply check and heater ramp for this tube, then its test.
    if (note(cmdMeasStart_Click(app)) != Outcome::Completed) return kExitLinkFault;
    app.s.intQTtype = args.kind;
    cmdQT_Click(app);
    // Only a link fault ends the box here; after another outcome the result is still printed, and
    // kept unless a signal has come in.
    if (note(triode ? QTT_cmdTest_Click(app) : QTP_cmdTest_Click(app)) == Outcome::LinkFault)
      return kExitLinkFault;
    // The heater goes off at once: the tube is swapped while it is kept.
    if (app.s.intMeasStat == MeasStat::Ready) note(cmdMeasStop_Click(app));
    std::printf("== %s ==\n", label->c_str());
    if (triode) {
      PrintTriode(app.qtt, args.tsv);
    } else {
      PrintPentode(app.qtp, args.tsv);
    }
    std::fflush(stdout);
    if (Interrupted()) break;
    // A copy, since KeepRunRecord takes the label from its arguments while args stays as the box
    // was started.
    QuickTestArgs one = args;
    one.label = *label;
    if (auto record = KeepRunRecord(app, lib, one)) {
      kept.push_back(std::move(*record));
    } else {
      // A failed keep does not end the box: this tube is missing from the pairs, the next is still
      // asked for, and the exit status remembers the failure.
      status = kExitUsage;
    }
    next = NextLabel(*label);
    label =
        AskLabel(in, "Tube " + *label + " done; put in the next one; its label (end of input: finish)", next);
  }
  if (Interrupted()) return kExitInterrupted;
  PrintPairs(kept, args);
  return status;
}

}  // namespace kx::batch
