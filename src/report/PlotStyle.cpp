/*
 * Turns the graph's colours and line styles into Qt's and registers substitutes for the plot's
 * named fonts.
 */
#include "report/PlotStyle.h"

#include <QFont>

namespace kx::report {

QColor ToQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

Qt::PenStyle ToPenStyle(LineStyle s) {
  switch (s) {
    case LineStyle::Dot:
      return Qt::DotLine;
    case LineStyle::Dash:
      return Qt::DashLine;
    case LineStyle::DashDot:
      return Qt::DashDotLine;
    // Leaves the switch, so a value outside the enumerators also becomes a solid line.
    case LineStyle::Solid:
      break;
  }
  return Qt::SolidLine;
}

void InsertPlotFontSubstitutes() {
  // The static's initializer runs on the first call only; concurrent first calls wait for it.
  static const bool done = [] {
    QFont::insertSubstitutions("MS Sans Serif", {"Microsoft Sans Serif", "Arial", "Liberation Sans",
                                                 "Helvetica", "Nimbus Sans", "DejaVu Sans Condensed"});
    QFont::insertSubstitutions("Comic Sans Ms", {"Comic Sans MS", "Comic Neue", "Comic Relief", "Arial",
                                                 "Liberation Sans", "DejaVu Sans"});
    return true;
  }();
  (void)done;
}

}  // namespace kx::report
