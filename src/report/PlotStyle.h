#pragma once
// The plot's colours, line styles and fonts in Qt's terms, for every surface
// that paints the graph with a QPainter: the screen's picture and the
// report's pages. (Like PaintOn.h, a header of this layer that names Qt
// types: for the Qt layers above it only.)
#include <QColor>
#include <Qt>

#include "app/Interfaces.h"

namespace kx::report {

QColor ToQColor(Rgb c);
Qt::PenStyle ToPenStyle(LineStyle s);
// Where the plot's named fonts are not installed, the nearest ones in width
// and kind: the plot's margins were laid out for the narrow "MS Sans Serif".
// Once per program; every later call does nothing.
void InsertPlotFontSubstitutes();

}  // namespace kx::report
