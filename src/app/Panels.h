#pragma once
// Models of the small windows. Each holds the values of its window's controls
// and the few working values the window needs; the Qt windows show them.
// `loaded` is true while the window exists (shown or hidden); closing it with
// its close box destroys it, and the next use creates it anew with its start
// contents (assign a default-constructed model, then run its load handler).

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kx {

// frmCom, "Communications".
struct ComPanel {
  bool loaded = false;
  bool visible = false;
  int cboComNumber = -1;  // list index, -1: nothing selected
  std::string lblValueVa = "---", lblValueVs = "---", lblValueVg = "---", lblValueVf = "---";
  std::string lblIntegerVa = "---", lblIntegerVs = "---", lblIntegerVg = "---", lblIntegerVf = "---";
  std::string lblStringVa = "---", lblStringVs = "---", lblStringVg = "---", lblStringVf = "---";
  std::string lblIaGain = "--", lblIsGain = "--", lblAverage = "--", lblCompliance = "--";
  std::string lblStringSend = "0000000000000000";
  std::string lblStringEcho = "0000000000000000";
  bool chkDebug = false;
  std::string lblStat = "--";
  std::array<std::string, 9> lblStr{"", "---", "---", "---", "---", "---", "---", "---", "---"};  // 1..8
  std::array<std::string, 9> lblInt{"", "---", "---", "---", "---", "---", "---", "---", "---"};  // 1..8
  std::array<std::string, 9> lblVal{"", "---", "---", "---", "---", "---", "---", "---", "---"};  // 1..8
  std::string lblIaRetGainHex = "--", lblIaRetGainDec = "---";
  std::string lblIsRetGainHex = "--", lblIsRetGainDec = "--";
  std::string lblActualAverage = "---";
  bool chkcorrection = true;
};

// frmCal, "Calibration".
struct CalPanel {
  bool loaded = false;
  bool visible = false;
  std::array<int, 11> slrCalVal{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};  // 1..10
  std::array<std::string, 11> lblCalVal{"",     "1.00", "1.00", "1.00", "1.00", "1.00",
                                        "1.00", "1.00", "1.00", "1.00", "1.00"};  // 1..10
  // Where the window last put each slider: one still there has not been
  // moved, and a factor beyond its reach stays as the file holds it.
  std::array<int, 11> slrCalPlaced{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
  // Below the sliders: which factors lie beyond their sliders' reach; empty
  // when none does.
  std::string lblCalNote;
};

// frmPin ("Form2").
struct PinPanel {
  bool loaded = false;
  bool visible = false;
  std::array<int, 13> cboPin{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// frmQTtriode, "Quick Test triode".
struct QTTriodePanel {
  bool loaded = false;
  bool visible = false;
  double dblVa1Step = 0, dblVa2Step = 0, dblVgStep = 0;
  std::string txtVa1, txtVa1Proc, txtVa1Step, txtVa2, txtVa2Proc, txtVa2Step, txtVg, txtVgProc, txtVgStep,
      txtIa1Nom, txtIa2Nom;
  std::string cmdTestCaption = "Test";
  bool chkTriode = true, chkPentode = false;
  std::string lblVa1Ia1 = "- - -", lblVa1Ia1ohm = "ohm", lblIa1Vg = "- - -", lblIa1VgmA = "mA/V",
              lblMu1 = "- - -";
  std::string lblVa2Ia2 = "- - -", lblVa2Ia2ohm = "ohm", lblIa2Vg = "- - -", lblIa2VgmA = "mA/V",
              lblMu2 = "- - -";
  std::string lblIa1 = "- - -", lblVa1 = "- - -", lblIa2 = "- - -", lblVa2 = "- - -";
  std::string lblIa1Proc = "- - -", lblIa2Proc = "- - -";
  float ProgressBar1 = 0, ProgressBar2 = 0;  // 0..100
};

// frmQTpentode, "Quick Test pentode".
struct QTPentodePanel {
  bool loaded = false;
  bool visible = false;
  double dblVaStep = 0, dblVsStep = 0, dblVgStep = 0;
  std::string txtVa, txtVaProc, txtVaStep, txtVs, txtVsProc, txtVsStep, txtVg, txtVgProc, txtVgStep, txtIaNom;
  std::string cmdTestCaption = "Test";
  bool chkTriode = false, chkPentode = true;
  std::string lblVaIa = "- - -", lblVaIaohm = "ohm", lblIaVs = "- - -", lblIaVsmA = "mA/V", lblIaVg = "- - -",
              lblIaVgmA = "mA/V";
  std::string lblIsVa = "- - -", lblIsVamA = "mA/V", lblVsIs = "- - -", lblVsIsohm = "ohm", lblIsVg = "- - -",
              lblIsVgmA = "mA/V";
  std::string lblMu = "- - -";
  std::string lblIa = "- - -", lblVa = "- - -", lblIs = "- - -", lblVs = "- - -";
  std::string lblIaProc = "- - -";
  float ProgressBar1 = 0;  // 0..100
};

// frmSaveData, "Save Data".
struct SaveDataPanel {
  bool loaded = false;
  bool visible = false;
  bool chkAddText = true;
  std::array<bool, 7> Option1{true, false, false, false, false, false, false};
};

// frmSavePlot, "Save Plot".
struct SavePlotPanel {
  bool loaded = false;
  bool visible = false;
  std::string titleFileName;
  std::string lblFileName = "Save as:";
  // "at the size shown": the picture as large as the window shows it, instead
  // of the standard 551 x 361 pixels.
  bool chkShownSize = false;
};

// frmModel, "Model": a tube model fitted to the current measurement.
struct ModelPanel {
  bool loaded = false;
  bool visible = false;
  // The law, the option buttons' index: 0 Koren's triode, 1 his pentode, 2
  // his triode with grid current, 3 the Dempwolf-Zoelzer triode.
  int optLaw = 0;
  int cboWeighting = 0;          // 0 relative, 1 absolute, 2 robust
  bool chkStored = false;        // the stored curves fitted with the current ones
  std::string txtName = "Tube";  // the SPICE subcircuit's name
  // The last fit as shown: one row per parameter (name, value) with its
  // standard error, the error figures, the error of each curve, the warnings
  // in words; lblStatus says why nothing was fitted.
  std::vector<std::pair<std::string, std::string>> parameters;
  std::vector<std::string> parameterErrors;
  std::string lblErrors;
  std::vector<std::string> curveErrors;
  std::string lblWarnings;
  std::string lblStatus;
  // Every law fitted to the same curves, one line each ("Compare laws").
  std::vector<std::string> comparison;
  // Measured less model current (mA) of each curve against the swept voltage.
  struct ResidualCurve {
    int ordinal = 0;  // of the measured curve: its colour
    std::vector<double> x, residual;
    friend bool operator==(const ResidualCurve&, const ResidualCurve&) = default;
  };
  std::vector<ResidualCurve> residuals;
  bool chkShowOnGraph = false;
  // What the shown fit was made of, so that saving it refits the same family
  // (the fit is deterministic) and notices a measurement changed since.
  std::uint64_t fittedFamily = 0;
};

}  // namespace kx
