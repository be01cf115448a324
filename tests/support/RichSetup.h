#pragma once
// A set-up with a value other than the start-up one in every line a set-up
// file stores, for the set-up file tests and the loader's fuzz target.

#include "app/State.h"

namespace kx::test {

// A set-up with a value other than the start-up one in every line the file
// stores. The axes are in Manual so that no redraw replaces their values.
inline void MakeRichSetup(AppState& s) {
  s.dblExtVheat = 12.5;
  s.chkExtVheat = true;
  s.intMeasType = 3;
  s.cboMeasType = 3;
  s.dblVar1Start = 7.25;
  s.dblVar1Stop = 180.5;
  s.intVar1Nintv = 17;
  s.chkMeasLog = true;
  s.dblConst1 = -12.5;
  s.dblConst2 = 5.5;
  s.dblDelay = 2;
  s.intVar2Count = 3;
  s.dblVar2[0] = 50;
  s.dblVar2[1] = 100.25;
  s.dblVar2[2] = 150.5;
  s.cboIaRange = 2;
  s.cboIsRange = 5;
  s.cboAverage = 3;
  s.cboCompliance = 7;
  s.cboY1Var = 2;
  s.cboY2Var = 6;
  s.cboY1Marker = 3;
  s.cboY2Marker = 2;
  s.cboY1Line = 4;
  s.cboY2Line = 3;
  s.cboXScale = 1;
  s.cboY1Scale = 1;
  s.cboY2Scale = 1;
  s.dblXaxisMin = 5;
  s.dblY1axisMin = 1.5;
  s.dblY2axisMin = 2;
  s.dblXaxisMax = 250;
  s.dblY1axisMax = 40;
  s.dblY2axisMax = 20.5;
  s.intXaxisTicks = 5;
  s.intY1axisTicks = 8;
  s.intY2axisTicks = 6;
  s.txtDegree = "7";
  s.txtPmax = "12.5";
  s.txtRload = "5.6";
  s.chkKeepPlot = true;
  s.chkColor = false;
  s.chkGrid = false;
  s.optTitleOff = false;
  s.optTitleTop = false;
  s.optTitleGraph = true;
  s.txtTitle = "6L6, pentode at 250 V";
  for (int i = 0; i < 21; ++i) s.intPins[i] = static_cast<int16>(i % 15);
  s.intPins[13] = -7;
  s.intPins[20] = 300;
  s.intQTtype = 2;
  s.dblQTTVa1 = 180;
  s.dblQTTVa1Proc = 5;
  s.dblQTTVa2 = 190;
  s.dblQTTVa2Proc = 6;
  s.dblQTTVg = -2.5;
  s.dblQTTVgProc = 7;
  s.dblQTTIa1Nom = 1.25;
  s.dblQTTIa2Nom = 2.5;
  s.dblQTPVa = 200;
  s.dblQTPVaProc = 8;
  s.dblQTPVs = 150;
  s.dblQTPVsProc = 9;
  s.dblQTPVg = -12;
  s.dblQTPVgProc = 11;
  s.dblQTPIaNom = 45.5;
}

}  // namespace kx::test
