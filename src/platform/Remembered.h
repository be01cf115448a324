#pragma once
// What the program remembers between uses (QSettings, INI format): the
// folder each kind of file dialog was last in, the library in use, and the
// windows' geometry. The measurement's own start-up state is never among
// them: it starts as the program defines it.
//
// The settings live in the user's configuration folder
// (~/.config/kathrix/kathrix.ini on Linux), or in the file named by
// $KATHRIX_SETTINGS, which the tests point at a scratch file.

#include <QString>
#include <memory>
#include <string>

class QSettings;
class QWidget;

namespace kx::platform {

std::unique_ptr<QSettings> OpenSettings();

// The folder a file dialog of this filter starts in: the one it was last
// left in, else the current folder.
QString RememberedFolder(const std::string& filter);
// The chosen file's folder, for the next dialog of the same filter.
void RememberFolder(const std::string& filter, const std::string& chosenFile);

// The library used last; empty when none was chosen.
std::string RememberedLibrary();
void RememberLibrary(const std::string& where);

// A window's size and place, under its object name.
void RestoreGeometry(QWidget& w);
void SaveGeometry(const QWidget& w);

}  // namespace kx::platform
