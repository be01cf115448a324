#pragma once
// The tube library's windows: "Library" (frmLibrary), a table of the kept
// records with a filter, which opens a record as the current measurement or
// as the stored curves, deletes it (after a question) or writes it out as a
// data file; and "Keep" (frmKeep), which keeps the current measurement or
// the last quick test under a tube type (remembered from the last keep), a
// label, a section and notes.
//
// Both use one library: the file or postgresql:// URL in the Library
// window's field. It starts as $KATHRIX_LIBRARY, else library.sqlite in the
// program's data folder (on Linux ~/.local/share/kathrix/).

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "library/Library.h"
#include "ui/UiHub.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;

namespace kx::ui {

// The library file the windows start with.
std::string DefaultLibraryLocation();

// Shows the window of that object name (frmLibrary, frmKeep).
void ShowLibraryWindow(const char* objectName);

// The library the two windows share, opened on first use.
class LibraryLink {
 public:
  explicit LibraryLink(std::string where) : where_(std::move(where)) {}
  const std::string& where() const { return where_; }
  void setWhere(const std::string& w);
  // The open library; null after a warning when it cannot be opened.
  library::Library* get(App& app);

 private:
  std::string where_;
  std::unique_ptr<library::Library> lib_;
};

class KeepWindow : public QWidget {
  Q_OBJECT
 public:
  KeepWindow(UiHub& hub, LibraryLink& link, QWidget* parent);
  void prepare();  // before it is shown: the kind to keep, the library named

 private:
  void keep();
  UiHub& hub_;
  LibraryLink& link_;
  QLineEdit* type_ = nullptr;
  QLineEdit* label_ = nullptr;
  QComboBox* section_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
  QRadioButton* curves_ = nullptr;
  QRadioButton* quickTest_ = nullptr;
  QLabel* where_ = nullptr;
  QLabel* status_ = nullptr;
};

class LibraryWindow : public QWidget {
  Q_OBJECT
 public:
  LibraryWindow(UiHub& hub, QWidget* parent);
  ~LibraryWindow() override;
  // Lists the records again (after a keep, a delete, a change of filter).
  void refresh();

 private:
  std::int64_t selectedId() const;
  // Reads the selected record and hands it on; a record that cannot be read
  // is told and nothing else happens.
  void withSelectedRecord(const std::function<void(App&, const library::TubeRecord&)>& use);
  void openSelected(bool asStored);
  void deleteSelected();
  void exportSelected();

  UiHub& hub_;
  LibraryLink link_;
  QLineEdit* location_ = nullptr;
  QLineEdit* filterType_ = nullptr;
  QLineEdit* filterText_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* count_ = nullptr;
  KeepWindow* keep_ = nullptr;
};

}  // namespace kx::ui
