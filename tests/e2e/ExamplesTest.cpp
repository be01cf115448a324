// The example set-up files of examples/: each loads as it stands, and every
// batch command of the README that uses one runs as written, on the
// simulated instrument.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <regex>

#include "e2e/BatchSupport.h"
#include "program/MainWindowEvents.h"

namespace kx::test {
namespace {

#ifndef KATHRIX_SOURCE_DIR
#error "the tests need the source tree's place"
#endif

QString SourceDir() { return QString::fromUtf8(KATHRIX_SOURCE_DIR); }

QStringList ExampleFiles() {
  return QDir(SourceDir() + "/examples").entryList({"*.kxs"}, QDir::Files, QDir::Name);
}

// The lines of the README's code blocks that run kathrix on an example file.
std::vector<std::string> ReadmeExampleCommands() {
  std::vector<std::string> commands;
  bool inBlock = false;
  for (const std::string& line : FileLines(SourceDir() + "/README.md")) {
    if (line.rfind("```", 0) == 0) {
      inBlock = !inBlock;
      continue;
    }
    if (inBlock && line.rfind("kathrix ", 0) == 0 && line.find("examples/") != std::string::npos)
      commands.push_back(line.substr(0, line.find('#')));
  }
  return commands;
}

class Examples : public BatchFixture {};

TEST_F(Examples, EveryExampleLoadsWithoutAWord) {
  const QStringList files = ExampleFiles();
  for (const char* wanted : {"12AX7-anode-family.kxs", "12AU7-anode-family.kxs", "EL34-pentode-family.kxs",
                             "quicktest-12AU7.kxs", "quicktest-EL34.kxs"})
    EXPECT_TRUE(files.contains(wanted)) << wanted;
  for (const QString& f : files) {
    TestApp t;
    Form1_Load(t.app);
    t.dlg.clear();
    EXPECT_TRUE(LoadSetupFromPath(t.app, (SourceDir() + "/examples/" + f).toStdString())) << f.toStdString();
    EXPECT_TRUE(t.dlg.shown.empty()) << f.toStdString() << ": "
                                     << (t.dlg.shown.empty() ? "" : t.dlg.shown[0].text);
  }
}

TEST_F(Examples, TheReadmeCommandsRunAsWritten) {
  const auto commands = ReadmeExampleCommands();
  ASSERT_GE(commands.size(), 4u) << "the README shows the examples";
  // The commands name examples/ relative to the source tree's root: run them
  // from a copy of it that holds only the examples.
  ASSERT_TRUE(QDir(runDir).mkpath("examples"));
  for (const QString& f : ExampleFiles())
    ASSERT_TRUE(QFile::copy(SourceDir() + "/examples/" + f, runDir + "/examples/" + f));
  std::vector<std::unique_ptr<KathrixProcess>> running;
  for (const std::string& command : commands) {
    QStringList args = QString::fromStdString(command).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(args.takeFirst(), "kathrix");
    const auto port = args.indexOf("--port");
    ASSERT_GE(port, 0) << command;
    ASSERT_TRUE(args.value(port + 1).startsWith("sim")) << command << ": runs without an instrument";
    for (const QString& a : args) {
      if (a.startsWith("examples/")) {
        EXPECT_TRUE(QFile::exists(runDir + "/" + a)) << a.toStdString();
      }
    }
    running.push_back(std::make_unique<KathrixProcess>(args, runDir));  // all at once: one heater ramp's time
  }
  for (std::size_t i = 0; i < running.size(); ++i) {
    const KathrixResult r = running[i]->wait();
    ASSERT_TRUE(r.finished) << commands[i];
    EXPECT_EQ(r.exitCode, 0) << commands[i] << "\n" << r.err;
    if (commands[i].rfind("kathrix quicktest", 0) == 0) {
      EXPECT_NE(r.out.find("kohm"), std::string::npos) << commands[i] << "\n" << r.out;
    }
  }
}

}  // namespace
}  // namespace kx::test
