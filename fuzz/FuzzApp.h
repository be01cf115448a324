#pragma once
// The started program for the fuzz targets: the test doubles with start-up
// run once, in a private temporary folder (start-up creates the calibration
// file in the working directory, and the file loaders need files of their own).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/FileIO.h"
#include "app/NumberText.h"
#include "program/Startup.h"
#include "setup/Calibration.h"
#include "support/Fakes.h"

namespace kx::fuzz {

// The target's own folder for the files it writes; made on first use,
// removed at exit.
inline const std::filesystem::path& WorkDir() {
  static const std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kathrix-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(WorkDir(), ec);
    });
    return std::filesystem::path(tmpl);
  }();
  return dir;
}

// The program's windows' models as the started program has them.
struct Panels {
  ComPanel com;
  CalPanel cal;
  PinPanel pin;
  QTTriodePanel qtt;
  QTPentodePanel qtp;
  SaveDataPanel saveData;
  SavePlotPanel savePlot;

  static Panels Of(const App& a) { return {a.com, a.cal, a.pin, a.qtt, a.qtp, a.saveData, a.savePlot}; }
  void InstallIn(App& a) const {
    a.com = com;
    a.cal = cal;
    a.pin = pin;
    a.qtt = qtt;
    a.qtp = qtp;
    a.saveData = saveData;
    a.savePlot = savePlot;
  }
};

// A program state to start each input from.
struct Snapshot {
  AppState s;
  Panels panels;

  static Snapshot Of(const App& a) { return {a.s, Panels::Of(a)}; }
  // A fresh set of doubles holding this state (nothing shown, drawn or sent yet).
  std::unique_ptr<test::TestApp> Fresh() const {
    auto t = std::make_unique<test::TestApp>();
    t->app.s = s;
    panels.InstallIn(t->app);
    return t;
  }
};

// The program just after start-up (calibration file created neutral, its
// name made absolute).
inline const Snapshot& StartedProgram() {
  static const Snapshot snap = [] {
    // Start-up reads or creates the calibration file in the working folder:
    // there in the target's own folder, and back, since libFuzzer keeps
    // relative paths to its corpus.
    const auto home = std::filesystem::current_path();
    std::filesystem::current_path(WorkDir());
    test::TestApp t;
    Form1_Load(t.app);
    std::filesystem::current_path(home);
    t.app.s.strCalFile = (WorkDir() / t.app.s.strCalFile).string();
    return Snapshot::Of(t.app);
  }();
  return snap;
}

// Calibration factors as the program gets them: a calibration file with these
// numbers in lines 1..n (thousandths), read by the program's own loader.
inline void LoadCalibrationNumbers(App& app, const std::int16_t* numbers, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += FilePrintForm(static_cast<std::int64_t>(numbers[i])) + "'factor\r\n";
  text += FilePrintForm(static_cast<std::int64_t>(app.s.intCOMport)) + "'COM port number\r\n";
  const std::string path = (WorkDir() / "numbers.cal").string();
  if (const Status written = WriteFileAtomically(path, text); !written) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), written.error().c_str());
    std::abort();
  }
  const std::string keep = app.s.strCalFile;
  app.s.strCalFile = path;
  LoadCalFile(app);
  app.s.strCalFile = keep;
}

}  // namespace kx::fuzz
