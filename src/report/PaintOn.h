#pragma once
// The reports painted on a paged device the windows own (a printer chosen in
// the system's print dialog). Only names the device's type: no Qt header is
// needed to include this, and none is included.

#include <vector>

#include "app/Result.h"
#include "report/Report.h"

class QPagedPaintDevice;

namespace kx::report {

// The device's page size and resolution stand as they are (a printer's are
// the user's choice); every sheet begins a new page.
Status PaintTubeReport(QPagedPaintDevice& device, const std::vector<TubeSheet>& sheets);
Status PaintMatchReport(QPagedPaintDevice& device, const MatchSheet& match);

}  // namespace kx::report
