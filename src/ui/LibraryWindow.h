#pragma once
// The tube library's windows: "Library" (frmLibrary), with the kept records
// (filtered), the journal's recent records and the matched sets apart; a
// record opens as the current measurement or as the stored curves, is
// deleted (after a question), written out as a data file, or (a recent one)
// given a type and a label, which makes it kept. The Match page finds pairs
// or quads of one type and draws a chosen set's curves together. "Keep"
// (frmKeep) keeps the current measurement or the last quick test under a
// tube type (remembered from the last keep), a label, a section and notes.
//
// Both use the library in use, which the journal keeps into: the file or
// postgresql:// URL in the Library window's field. It starts as --library,
// else $KATHRIX_LIBRARY, else the one used last, else library.sqlite in the
// program's data folder (on Linux ~/.local/share/kathrix/).

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "library/Library.h"
#include "report/Report.h"
#include "ui/UiHub.h"

class QComboBox;
class QSpinBox;
class QTabWidget;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;

namespace kx::ui {

// Shows the window of that object name (frmLibrary, frmKeep).
void ShowLibraryWindow(const char* objectName);

// The library the two windows share with the journal, opened on first use.
class LibraryLink {
 public:
  explicit LibraryLink(Journal& journal) : journal_(journal) {}
  const std::string& where() const { return journal_.where(); }
  // Also remembered for the next start.
  void setWhere(const std::string& w);
  // The open library; null after a warning when it cannot be opened.
  library::Library* get(App& app);
  Journal& journal() { return journal_; }

 private:
  Journal& journal_;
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
  // The table of the page in front (kept or recent records).
  QTableWidget* shownTable() const;
  std::int64_t selectedId() const;
  // Reads the selected record and hands it on; a record that cannot be read
  // is told and nothing else happens.
  void withSelectedRecord(const std::function<void(App&, const library::TubeRecord&)>& use);
  // The selected record, read from the library; none after a warning when it
  // cannot be read, and none when no record is selected.
  std::optional<library::TubeRecord> loadSelected(App& app);
  void openSelected(bool asStored);
  void deleteSelected();
  void exportSelected();
  void labelSelected();
  void match();
  void showSet(int set);

  UiHub& hub_;
  LibraryLink link_;
  QLineEdit* location_ = nullptr;
  QLineEdit* filterType_ = nullptr;
  QLineEdit* filterText_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QTableWidget* table_ = nullptr;
  QTableWidget* recent_ = nullptr;
  QLineEdit* labelType_ = nullptr;
  QLineEdit* labelText_ = nullptr;
  QSpinBox* recentLimit_ = nullptr;
  QComboBox* matchSize_ = nullptr;
  QComboBox* matchBy_ = nullptr;
  QLineEdit* matchTolerance_ = nullptr;
  QLineEdit* matchType_ = nullptr;
  QTableWidget* sets_ = nullptr;
  QLabel* matchStatus_ = nullptr;
  QLabel* count_ = nullptr;
  KeepWindow* keep_ = nullptr;
  // The tubes of the last match, and the members of each set.
  std::vector<library::TubeRecord> matched_;
  std::vector<std::vector<std::size_t>> setMembers_;
  // The last match as its certificates show it; none before the first.
  std::optional<report::MatchSheet> lastMatch_;
};

}  // namespace kx::ui
