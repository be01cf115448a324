/*
 * Turns the current measurement into a report and sends it to a PDF file or a printer. A menu
 * action of ReportButton() runs inside a hub call: it makes the content first and, if there is
 * some, hands it to SaveReport() or PrintReport(). Failures come back as results and are told to
 * the user through the App's dialogs.
 */
#include "ui/ReportActions.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>

#include "instrument/PortNames.h"
#include "library/Capture.h"
#include "report/PaintOn.h"

namespace kx::ui {

namespace {

constexpr const char* kPdfFilter = "PDF document (*.pdf)|*.pdf";

}  // namespace

Result<report::TubeSheet> CurrentMeasurementSheet(const App& app, const std::string& simulatedTube,
                                                  const library::KeepDetails& details) {
  // Only the window of the quick test type last set counts. With the triode type, a visible
  // pentode window alone still gives the curves.
  const bool quickTest = app.s.intQTtype == kQuickTestTriode ? app.qtt.visible : app.qtp.visible;
  auto record = quickTest ? library::CaptureQuickTest(app, details) : library::CaptureCurves(app, details);
  if (!record) return Fail(record.error());
  record->source = simulatedTube.empty() ? DeviceForPort(app.s.intCOMport, {}) : "simulated " + simulatedTube;
  report::TubeSheet sheet;
  sheet.record = std::move(*record);
  report::CalibrationInUse cal;
  cal.file = app.s.strCalFile;
  // dblCalVar is used from index 1, the factors from 0: factors[0] is dblCalVar[1].
  for (std::size_t k = 0; k < cal.factors.size(); ++k) cal.factors[k] = app.s.dblCalVar[k + 1];
  sheet.calibration = cal;
  // The stored curves, as the graph shows them beside the measured ones.
  const auto stored = WalkRegion(app.s.dblMeasMX, kStoredRegion);
  // Without stored curves sheet.stored stays unset, which is different from a set of curves with
  // no points.
  if (!stored.empty()) {
    report::StoredCurves sc;
    // A span includes its last row: first = 3 and last = 5 give three points. The curve number
    // goes into each point, so the spans can be joined in one list.
    for (const CurveSpan& c : stored)
      for (int row = c.first; row <= c.last; ++row) {
        const MeasMatrix& m = app.s.dblMeasMX;
        // Filled by position, so the order of the columns must follow the order of the point's
        // members.
        sc.points.push_back({m(row, kColCurve), m(row, kColIa), m(row, kColIs), m(row, kColVf),
                             m(row, kColVg), m(row, kColVs), m(row, kColVa)});
      }
    sc.steppingName = app.s.strStoredNameVar2;
    sc.steppingValues.assign(app.s.dblStoredVar2.begin(), app.s.dblStoredVar2.end());
    sheet.stored = std::move(sc);
  }
  return sheet;
}

std::optional<ReportContent> CurrentReport(App& app, const std::string& simulatedTube) {
  library::KeepDetails details;
  // What the Keep window holds for the tube in the socket.
  const auto field = [](const char* name) {
    // Looks through the top-level windows and takes the first edit of that name, so the name has
    // to be unique among them. If no window has it, the result is an empty string, as for an empty
    // field.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* e = top->findChild<QLineEdit*>(name)) return e->text().trimmed().toStdString();
    return std::string();
  };
  details.tube = field("txtKeepType");
  details.label = field("txtKeepLabel");
  // Only the type falls back to the simulator's tube; an empty label stays empty.
  if (details.tube.empty()) details.tube = simulatedTube;
  auto sheet = CurrentMeasurementSheet(app, simulatedTube, details);
  if (!sheet) {
    // The user is told here, so the caller can take an empty result as the end of the matter.
    app.dlg.warning("There is no report to make: " + sheet.error());
    return std::nullopt;
  }
  ReportContent content;
  content.sheets.push_back(std::move(*sheet));
  return content;
}

void SaveReport(App& app, const ReportContent& content, report::Paper paper) {
  const std::string path = app.dlg.saveFileName(kPdfFilter);
  // An empty path means that no file was chosen; nothing is made and nothing is said.
  if (path.empty()) return;
  report::Options options;
  options.paper = paper;
  // A match takes precedence: if it is set, the data sheets in the content are not used.
  const auto pdf = content.match ? report::MatchReportPdf(*content.match, options)
                                 : report::TubeReportPdf(content.sheets, options);
  if (!pdf) {
    app.dlg.warning("The report was not made: " + pdf.error());
    return;
  }
  // Making the pages and writing the file fail separately, so each has its own warning.
  if (const Status saved = report::SavePdf(path, *pdf); !saved)
    app.dlg.warning("The report was not written: " + saved.error());
}

void PrintReport(QWidget* parent, App& app, const ReportContent& content) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle("Print report");
  // The dialog puts the chosen printer and settings into `printer`, so it must run before anything
  // is painted. Cancelling ends quietly.
  if (dialog.exec() != QDialog::Accepted) return;
  const Status printed = content.match ? report::PaintMatchReport(printer, *content.match)
                                       : report::PaintTubeReport(printer, content.sheets);
  if (!printed) app.dlg.warning("The report was not printed: " + printed.error());
}

QPushButton* ReportButton(UiHub& hub, QWidget* parent, const char* objectName,
                          std::function<std::optional<ReportContent>(App&)> make) {
  auto* button = new QPushButton("Report...", parent);
  button->setObjectName(objectName);
  auto* menu = new QMenu(button);
  // `add` is used only while the button is being built and may capture by reference. The click
  // handler outlives this function, so it copies `make` and `act`; the hub it refers to must
  // outlive the button.
  const auto add = [&](const char* name, const char* caption,
                       std::function<void(App&, const ReportContent&)> act) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    QObject::connect(a, &QAction::triggered, button, [&hub, make, act] {
      hub.call([&](App& app) {
        // The content is made anew at each click, so it shows the measurement as it is then. An
        // empty result stops here.
        if (const auto content = make(app)) act(app, *content);
      });
    });
  };
  add("actReportPdfA4", "Save as PDF (A4)...",
      [](App& app, const ReportContent& c) { SaveReport(app, c, report::Paper::A4); });
  add("actReportPdfLetter", "Save as PDF (Letter)...",
      [](App& app, const ReportContent& c) { SaveReport(app, c, report::Paper::Letter); });
  add("actReportPrint", "Print...",
      [parent](App& app, const ReportContent& c) { PrintReport(parent, app, c); });
  button->setMenu(menu);
  return button;
}

}  // namespace kx::ui
