/*
 * Stores and reads back small values in one INI file, under separate keys for folders, the library
 * and window geometry. Each reader or writer opens the settings for a single access and drops the
 * object at the end of the statement, when QSettings writes out what has changed.
 */
#include "platform/Remembered.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>

namespace kx::platform {
namespace {

// A dialog's key: its filter's first pattern ("*.kxs"), so that set-up
// files and data files each keep their own folder.
QString FolderKey(const std::string& filter) {
  const QString f = QString::fromStdString(filter);
  // "Data|*.kxd;*.csv" gives "*.kxd", then "kxd", so the key is "folders/kxd"; "*.*" or a filter
  // without a bar ends up as "folders/any".
  QString pattern = f.section('|', 1, 1).section(';', 0, 0);
  pattern.remove('*').remove('.');
  return "folders/" + (pattern.isEmpty() ? QString("any") : pattern);
}

}  // namespace

std::unique_ptr<QSettings> OpenSettings() {
  const QByteArray file = qgetenv("KATHRIX_SETTINGS");
  if (!file.isEmpty()) return std::make_unique<QSettings>(QString::fromLocal8Bit(file), QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "kathrix", "kathrix");
}

QString RememberedFolder(const std::string& filter) {
  const QString dir = OpenSettings()->value(FolderKey(filter)).toString();
  // A folder deleted since it was stored is passed over for the current one.
  return !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QDir::currentPath();
}

void RememberFolder(const std::string& filter, const std::string& chosenFile) {
  if (chosenFile.empty()) return;
  OpenSettings()->setValue(FolderKey(filter), QFileInfo(QString::fromStdString(chosenFile)).absolutePath());
}

std::string RememberedLibrary() { return OpenSettings()->value("library/inUse").toString().toStdString(); }

void RememberLibrary(const std::string& where) {
  OpenSettings()->setValue("library/inUse", QString::fromStdString(where));
}

// Windows with the same object name share one entry, so each needs its own.
void RestoreGeometry(QWidget& w) {
  const QByteArray g = OpenSettings()->value("geometry/" + w.objectName()).toByteArray();
  if (!g.isEmpty()) w.restoreGeometry(g);
}

void SaveGeometry(const QWidget& w) {
  OpenSettings()->setValue("geometry/" + w.objectName(), w.saveGeometry());
}

}  // namespace kx::platform
