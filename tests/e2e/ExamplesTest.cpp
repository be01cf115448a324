// The example set-up files of examples/: each loads as it stands, and every
// batch command of the README that uses one runs as written, on the
// simulated instrument.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <memory>
#include <regex>

#include "e2e/BatchSupport.h"
#include "program/MainWindowEvents.h"
#include "support/ResultChecks.h"

namespace kx::test {
namespace {

#ifndef KATHRIX_SOURCE_DIR
#error "the tests need the source tree's place"
#endif

QString SourceDir() { return QString::fromUtf8(KATHRIX_SOURCE_DIR); }

QStringList ExampleFiles() {
  return QDir(SourceDir() + "/examples").entryList({"*.kxs"}, QDir::Files, QDir::Name);
}

// A block of commands of the README: its first line and its lines, each
// without its trailing comment.
struct ReadmeBlock {
  int line = 0;
  std::vector<std::string> lines;
};

std::vector<ReadmeBlock> ReadmeBlocks() {
  std::vector<ReadmeBlock> blocks;
  bool inBlock = false;
  int n = 0;
  for (const std::string& line : FileLines(SourceDir() + "/README.md")) {
    ++n;
    if (line.rfind("```", 0) == 0) {
      inBlock = !inBlock;
      if (inBlock) blocks.push_back({n + 1, {}});
      continue;
    }
    if (!inBlock) continue;
    static const std::regex comment(R"(\s+#\s.*$)");
    std::string command = std::regex_replace(line, comment, "");
    while (!command.empty() && command.back() == ' ') command.pop_back();
    if (!command.empty()) blocks.back().lines.push_back(command);
  }
  return blocks;
}

// What the test does with a line of a README block.
enum class LineKind {
  Layout,      // a folder of the tree and its job
  NotRun,      // builds, installs or tests the whole project
  Batch,       // a kathrix mode that runs and ends by itself
  Window,      // starts the window: ended as a signal ends it
  Background,  // started with `&`, ended when its block is done
  Unknown,
};

LineKind KindOf(const std::string& line) {
  if (line.rfind("src/", 0) == 0 || line.rfind("tests/", 0) == 0) return LineKind::Layout;
  if (line.rfind("# ", 0) == 0) return LineKind::NotRun;  // a remark of its own line
  for (const char* prefix : {"bash scripts/", "cmake ", "sudo ", "(cd build/", "pacman "})
    if (line.rfind(prefix, 0) == 0) return LineKind::NotRun;
  if (line.size() > 2 && line.substr(line.size() - 2) == " &") return LineKind::Background;
  // The program, after the environment the line gives it.
  static const std::regex program(
      R"(^(?:[A-Z_][A-Z0-9_]*=\S*\s+)*(?:build/release/)?kathrix(?:\s+(\S+))?.*$)");
  std::smatch m;
  if (!std::regex_match(line, m, program)) return LineKind::Unknown;
  const std::string first = m[1].str();
  return first.empty() || first.rfind("--", 0) == 0 ? LineKind::Window : LineKind::Batch;
}

// A README line run by the shell, as a reader runs it from the source tree
// with the build folder on the path. One simple command: the shell becomes
// the program, so that a signal reaches the program itself.
std::unique_ptr<KathrixProcess> ShellLine(const std::string& line, const QString& dir) {
  QProcessEnvironment env = KathrixProcess::Environment(Waits::Skipped);
  env.insert("PATH", BinDir() + ":" + env.value("PATH"));
  env.insert("HOME", dir);  // the window's and the library's data folders
  env.insert("XDG_DATA_HOME", dir + "/.local/share");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return std::make_unique<KathrixProcess>("bash", QStringList{"-c", QString::fromStdString(line)}, dir, env);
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

TEST_F(Examples, EveryExampleIsWrittenBackByteForByte) {
  for (const QString& f : ExampleFiles()) {
    const std::string path = (SourceDir() + "/examples/" + f).toStdString();
    std::string error;
    const auto text = ReadWholeFile(path);
    ASSERT_TRUE(test::Ok(text)) << path;
    TestApp t;
    Form1_Load(t.app);
    const auto read = ApplySetupFileText(t.app, *text);
    ASSERT_TRUE(read) << path << ": " << read.error();
    const auto written = SetupFileText(t.app.s);
    ASSERT_TRUE(written) << path << ": " << written.error();
    EXPECT_EQ(*written, *text) << path;
  }
}

TEST_F(Examples, TheReadmeLayoutNamesEveryFolderOfTheTree) {
  std::vector<std::string> named;
  for (const ReadmeBlock& b : ReadmeBlocks())
    for (const std::string& line : b.lines)
      if (KindOf(line) == LineKind::Layout && line.rfind("src/", 0) == 0)
        named.push_back(line.substr(4, line.find('/', 4) - 4));
  std::sort(named.begin(), named.end());
  std::vector<std::string> folders;
  for (const QString& f : QDir(SourceDir() + "/src").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    folders.push_back(f.toStdString());
  EXPECT_EQ(named, folders);
}

// Every command of the README as it is written there, from a copy of the
// source tree's examples with the build folder where a build from the source
// tree leaves it: the batch commands run to their end, the window is started
// and ended by a signal, the build and install commands are only named.
TEST_F(Examples, EveryReadmeCommandRunsAsWritten) {
  ASSERT_TRUE(QDir(runDir).mkpath("examples"));
  for (const QString& f : ExampleFiles())
    ASSERT_TRUE(QFile::copy(SourceDir() + "/examples/" + f, runDir + "/examples/" + f));
  ASSERT_TRUE(QDir(runDir).mkpath("build"));
  ASSERT_TRUE(QFile::link(BinDir(), runDir + "/build/release"));
  int batchRuns = 0, windows = 0;
  for (const ReadmeBlock& block : ReadmeBlocks()) {
    std::vector<std::unique_ptr<KathrixProcess>> background;
    for (const std::string& line : block.lines) {
      const std::string where = "README.md block at line " + std::to_string(block.line) + ": " + line;
      switch (KindOf(line)) {
        case LineKind::Layout:
        case LineKind::NotRun:
          break;
        case LineKind::Unknown:
          ADD_FAILURE() << where << ": a command this test neither runs nor knows";
          break;
        case LineKind::Background: {
          background.push_back(ShellLine(line.substr(0, line.size() - 2), runDir));
          ASSERT_TRUE(background.back()->started()) << where;
          break;
        }
        case LineKind::Batch: {
          const KathrixResult r = ShellLine(line, runDir)->wait(120000);
          ASSERT_TRUE(r.finished) << where;
          EXPECT_EQ(r.exitCode, 0) << where << "\n" << r.err;
          if (line.find("kathrix quicktest") != std::string::npos) {
            EXPECT_NE(r.out.find("kohm"), std::string::npos) << where << "\n" << r.out;
          }
          ++batchRuns;
          break;
        }
        case LineKind::Window: {
          const auto window = ShellLine(line, runDir);
          ASSERT_TRUE(window->started()) << where;
          QThread::msleep(1500);
          window->signal(SIGTERM);
          const KathrixResult r = window->wait(30000);
          ASSERT_TRUE(r.finished) << where << ": the window did not end on SIGTERM";
          EXPECT_EQ(r.exitCode, 0) << where << "\n" << r.err;
          ++windows;
          break;
        }
      }
    }
    for (auto& b : background) {
      const std::string out = b->outputSoFar();
      b->signal(SIGTERM);
      b->wait(10000);
      EXPECT_NE(out.find("/dev/"), std::string::npos) << "the simulator prints its device: " << out;
    }
  }
  EXPECT_GE(batchRuns, 10) << "the README shows the batch modes";
  EXPECT_GE(windows, 2) << "the README shows how the window is started";
}

}  // namespace
}  // namespace kx::test
