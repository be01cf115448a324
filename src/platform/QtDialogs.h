#pragma once
// Qt's message boxes and file dialogs as the program's Dialogs.

#include <string>

#include "app/Interfaces.h"

class QWidget;

namespace kx::platform {

// What a box needs of the windows it comes up over: they are brought up to
// their models first (the box must not cover a stale picture), and the
// window it belongs to.
class DialogOwner {
 public:
  virtual ~DialogOwner() = default;
  virtual void beforeDialog() = 0;
  virtual QWidget* dialogParent() const = 0;
};

class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(DialogOwner& owner) : owner_(owner) {}
  void warning(const std::string& text) override;
  bool question(const std::string& text) override;
  void message(const std::string& text) override;
  std::string saveFileName(const std::string& filter) override;
  std::string openFileName(const std::string& filter) override;
  std::string saveFileNameWithFilter(const std::string& filter, int& selectedFilter) override;

  // While set, no box is shown (nobody is there to answer one, as when a
  // signal ends the program): texts go to standard error, questions are
  // answered Yes and file dialogs cancelled.
  static void setUnattended(bool on);

 private:
  DialogOwner& owner_;
};

// "Kathrix setup-file (*.kxs)|*.kxs" -> "Kathrix setup-file (*.kxs);;..."
std::string QtFilterFromProgramFilter(const std::string& filter);

}  // namespace kx::platform
