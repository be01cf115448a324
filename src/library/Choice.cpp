#include "library/Choice.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>

#include "library/Location.h"

namespace kx::library {

std::string DataFolderLibrary(LibraryUse use) {
  // One folder whatever the executable is called, so that the windows and
  // the command line find one library.
  QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  dir = dir.isEmpty() ? QDir::homePath() + "/.kathrix" : dir + "/kathrix";
  if (use == LibraryUse::Keeping) QDir().mkpath(dir);
  return (dir + "/library.sqlite").toStdString();
}

std::string ChosenLibrary(const std::string& given, LibraryUse use) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv("KATHRIX_LIBRARY"); env && *env) return env;
  return DataFolderLibrary(use);
}

bool LibraryExists(const std::string& where) {
  if (IsPostgresUrl(where)) return true;
  return QFileInfo(QString::fromStdString(where)).isFile();
}

}  // namespace kx::library
