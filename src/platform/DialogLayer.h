#pragma once
// While a message box or a file dialog is open, the windows that otherwise
// stay above all the program's others (the communications window) step down
// into the normal layer, so that they never cover the dialog's buttons. They
// go back on top, where they were, when the dialog closes.

#include <QPointer>
#include <vector>

class QWidget;

namespace kx::platform {

class DialogLayer {
 public:
  DialogLayer();
  ~DialogLayer();
  DialogLayer(const DialogLayer&) = delete;
  DialogLayer& operator=(const DialogLayer&) = delete;

 private:
  struct Lowered {
    QPointer<QWidget> window;
    bool showedWithoutActivating;
  };
  std::vector<Lowered> lowered_;
};

}  // namespace kx::platform
