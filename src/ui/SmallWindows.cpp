#include "ui/SmallWindows.h"

#include "ui/CalWindow.h"
#include "ui/ComWindow.h"
#include "ui/LibraryWindow.h"
#include "ui/ModelWindow.h"
#include "ui/PinWindow.h"
#include "ui/QuickTestWindows.h"
#include "ui/SaveDataWindow.h"
#include "ui/SavePlotWindow.h"
#include "ui/UiHub.h"

namespace kx::ui {

void CreateSmallWindows(UiHub& hub) {
  QWidget* parent = hub.dialogParent();
  hub.own(new ComWindow(hub, parent));
  hub.own(new CalWindow(hub, parent));
  hub.own(new PinWindow(hub, parent));
  // The quick-test windows stay out of the main window's tree: each has a
  // "ProgressBar1" like the main window's heater bar, and a search by name
  // from the main window could find either. The hub deletes them.
  hub.own(MakeQTTriodeWindow(hub, nullptr));
  hub.own(MakeQTPentodeWindow(hub, nullptr));
  hub.own(new SaveDataWindow(hub, parent));
  hub.own(new SavePlotWindow(hub, parent));
  hub.own(new ModelWindow(hub, parent));
  hub.own(new LibraryWindow(hub, parent));  // and its Keep window
}

}  // namespace kx::ui
