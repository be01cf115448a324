/*
 * Puts messages, questions and file choices to the user through Qt's modal dialogs, or answers
 * them itself when the program runs unattended. Each dialog call first lets the owner prepare its
 * windows, then looks at the shared unattended flag, and only after that opens a box, with a
 * DialogLayer alive for as long as the box is up. The file dialogs start in the folder remembered
 * for their filter and store the chosen file's folder for next time.
 */
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <algorithm>
#include <cstdio>

#include "platform/DialogLayer.h"
#include "platform/Remembered.h"

namespace kx::platform {

namespace {
// One flag for the whole process: setting it affects every QtDialogs object from its next call on.
bool gUnattended = false;

void toStandardError(const std::string& text) { std::fprintf(stderr, "kathrix: %s\n", text.c_str()); }

}  // namespace

void QtDialogs::setUnattended(bool on) { gUnattended = on; }

void QtDialogs::warning(const std::string& text) {
  owner_.beforeDialog();
  if (gUnattended) return toStandardError(text);
  const DialogLayer layer;
  QMessageBox::warning(owner_.dialogParent(), "Kathrix", QString::fromStdString(text));
}

// Any result but the Yes button counts as false, closing the box included.
bool QtDialogs::question(const std::string& text) {
  owner_.beforeDialog();
  if (gUnattended) {
    toStandardError(text + " (Yes)");
    return true;
  }
  const DialogLayer layer;
  return QMessageBox::question(owner_.dialogParent(), "Kathrix", QString::fromStdString(text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::message(const std::string& text) {
  owner_.beforeDialog();
  if (gUnattended) return toStandardError(text);
  const DialogLayer layer;
  QMessageBox box(QMessageBox::NoIcon, "Kathrix", QString::fromStdString(text), QMessageBox::Ok,
                  owner_.dialogParent());
  box.exec();
}

std::string QtFilterFromProgramFilter(const std::string& filter) {
  // Pairs of description and pattern separated by '|'; Qt shows the
  // description, which already names the pattern.
  std::string out;
  std::size_t pos = 0;
  int field = 0;
  while (pos <= filter.size()) {
    const std::size_t bar = filter.find('|', pos);
    const std::string part = filter.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    // Even fields are descriptions: "A (*.a)|*.a|B (*.b)|*.b" has fields 0 to 3, of which 0 and 2
    // are kept, giving "A (*.a);;B (*.b)".
    if (field % 2 == 0) {
      if (!out.empty()) out += ";;";
      out += part;
    }
    ++field;
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  return out;
}

std::string QtDialogs::saveFileName(const std::string& filter) {
  int selected = 0;
  return saveFileNameWithFilter(filter, selected);
}

std::string QtDialogs::saveFileNameWithFilter(const std::string& filter, int& selectedFilter) {
  owner_.beforeDialog();
  // Stays 0 after a cancel too, so only a non-empty name tells the caller that a filter was
  // chosen.
  selectedFilter = 0;
  if (gUnattended) return "";
  // The program's own dialog, so that the name is used exactly as typed (no
  // extension added) and an existing file is confirmed.
  const DialogLayer layer;
  QFileDialog dlg(owner_.dialogParent(), "Save As", RememberedFolder(filter),
                  QString::fromStdString(QtFilterFromProgramFilter(filter)));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return "";
  // Counts descriptions from 0; a text that is not found gives -1, which is raised to 0.
  selectedFilter = std::max(0, static_cast<int>(dlg.nameFilters().indexOf(dlg.selectedNameFilter())));
  RememberFolder(filter, dlg.selectedFiles().front().toStdString());
  return dlg.selectedFiles().front().toStdString();
}

std::string QtDialogs::openFileName(const std::string& filter) {
  owner_.beforeDialog();
  if (gUnattended) return "";
  const DialogLayer layer;
  std::string name = QFileDialog::getOpenFileName(owner_.dialogParent(), "Open", RememberedFolder(filter),
                                                  QString::fromStdString(QtFilterFromProgramFilter(filter)))
                         .toStdString();
  // A cancelled dialog gives an empty name, which RememberFolder ignores, so the earlier folder
  // stays.
  RememberFolder(filter, name);
  return name;
}

}  // namespace kx::platform
