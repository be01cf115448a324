// Batch runs kept in the tube library, and the library and match modes, with
// the real program on the built-in simulator.
#include <QFile>
#include <algorithm>
#include <map>

#include "app/NumberText.h"
#include "e2e/BatchSupport.h"

namespace kx::test {
namespace {

// Runs the real program several times against one library file in the run folder: first to measure
// and keep, then to list, export or match what was kept. The commands share nothing but that file,
// so what a later one prints shows what an earlier one stored. Listings and matches come back as
// tab-separated lines, which TabRows splits into fields, while exported files are compared as text
// with those the measuring run wrote itself. The last test gives libraries that cannot be opened
// and expects the run to be refused with no output file left.
class BatchLibrary : public BatchFixture {
 protected:
  QString library() const { return runPath("tubes.sqlite"); }
};

// A line gives one field more than it has tabs, and empty fields are kept: "A\t\tB" becomes "A",
// "" and "B". The column numbers used in the tests depend on that.
std::vector<std::vector<std::string>> TabRows(const std::string& out) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : SplitLines(out)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    // What follows the last tab has no tab of its own to end it, so it is added here; a line
    // without tabs becomes a single field.
    fields.push_back(line.substr(start));
    rows.push_back(fields);
  }
  return rows;
}

// A file that cannot be opened yields a text with its path in it. Two missing files of different
// names thus compare unequal, and an export that wrote nothing cannot pass as equal. Line ends are
// not translated, so they count in the comparison too.
std::string FileText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "(cannot read " + path.toStdString() + ")";
  return f.readAll().toStdString();
}

TEST_F(BatchLibrary, AMeasuredFamilyIsKeptAndExportedAsTheSameFiles) {
  const std::string setup = setupPath("family.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) {
    app.s.dblVar1Start = 2;
    app.s.dblVar1Stop = 200;
    app.s.intVar1Nintv = 8;
    app.s.intVar2Count = 2;
    app.s.dblVar2[0] = -2;
    app.s.dblVar2[1] = -6;
    app.s.dblConst1 = 200;
    app.s.dblConst2 = 6.3;
  }));
  const KathrixResult run = RunKathrix(
      {"measure", QString::fromStdString(setup), "--port", "sim:12AU7", "--csv", "run.csv", "--matrix",
       "run.kxd", "--csv-fit", "fit.csv", "--library", library(), "--tube", "12AU7", "--label", "T07"},
      runDir);
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("kept as record 1 in " + library().toStdString()), std::string::npos) << run.err;
  // The fit of both curves, 100 points each, beside the measured points.
  const auto fit = SplitLines(FileText(runPath("fit.csv")));
  ASSERT_EQ(fit.size(), 201u);
  EXPECT_EQ(fit[0].rfind("Curve,Point,", 0), 0u) << fit[0];
  EXPECT_EQ(fit[200].rfind("2,100,", 0), 0u) << fit[200];

  const KathrixResult list = RunKathrix({"library", "list", "--library", library()}, runDir);
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const auto rows = TabRows(list.out);
  ASSERT_EQ(rows.size(), 1u) << list.out;
  ASSERT_EQ(rows[0].size(), 12u) << list.out;
  EXPECT_EQ(rows[0][0], "1");
  EXPECT_EQ(rows[0][1], "12AU7");
  EXPECT_EQ(rows[0][2], "T07");
  EXPECT_EQ(rows[0][3].size(), 20u) << "UTC date and time: " << rows[0][3];
  EXPECT_EQ(rows[0][4], "curves");
  for (int k = 5; k <= 9; ++k) EXPECT_EQ(rows[0][k], "-") << "a curve family has no quick-test figures";
  EXPECT_EQ(rows[0][10], "1");
  EXPECT_EQ(rows[0][11], "simulated 12AU7") << "no real tube";

  const KathrixResult exported = RunKathrix(
      {"library", "export", "1", "--library", library(), "--csv", "again.csv", "--matrix", "again.kxd"},
      runDir);
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_EQ(FileText(runPath("again.csv")), FileText(runPath("run.csv")));
  EXPECT_EQ(FileText(runPath("again.kxd")), FileText(runPath("run.kxd")));
  // The option names the file's format, whatever the name ends in.
  struct Case {
    const char* option;
    const char* file;
    const char* sameAs;
  };
  for (const Case& c : {Case{"--matrix", "out.dat", "run.kxd"}, Case{"--csv", "x.kxd", "run.csv"},
                        Case{"--matrix", "OUT.KXD", "run.kxd"}, Case{"--csv", "plain", "run.csv"}}) {
    const KathrixResult r =
        RunKathrix({"library", "export", "1", "--library", library(), c.option, c.file}, runDir);
    ASSERT_EQ(r.exitCode, 0) << c.option << " " << c.file << ": " << r.err;
    EXPECT_EQ(FileText(runPath(c.file)), FileText(runPath(c.sameAs))) << c.option << " " << c.file;
  }

  const KathrixResult missing =
      RunKathrix({"library", "export", "2", "--library", library(), "--csv", "none.csv"}, runDir);
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("there is no record 2"), std::string::npos) << missing.err;
  EXPECT_FALSE(QFile::exists(runPath("none.csv")));
}

TEST_F(BatchLibrary, QuickTestsKeptAtOnceAreListedAndMatched) {
  const std::string setup = setupPath("qt.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) { app.s.dblQTTVg = -8.5; }));
  // Two tubes alike and one of another type, typed as the same type: three
  // programs keeping into one library at once.
  const std::pair<const char*, const char*> tubes[] = {
      {"A", "sim:12AU7"}, {"B", "sim:12AU7"}, {"C", "sim:12AT7"}};
  std::vector<std::unique_ptr<KathrixProcess>> runs;
  for (const auto& [label, port] : tubes) {
    runs.push_back(std::make_unique<KathrixProcess>(
        QStringList{"quicktest", "triode", QString::fromStdString(setup), "--port", port, "--tsv",
                    "--library", library(), "--tube", "12AU7", "--label", label},
        runDir));
  }
  for (auto& p : runs) {
    const KathrixResult r = p->wait();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  const KathrixResult list =
      RunKathrix({"library", "list", "--library", library(), "--tube", "12au7"}, runDir);
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const auto rows = TabRows(list.out);
  ASSERT_EQ(rows.size(), 3u) << list.out;
  std::map<std::string, std::vector<std::string>> byLabel;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 12u);
    EXPECT_EQ(row[4], "triode test");
    byLabel[row[2]] = row;
  }
  // The 12AU7's 10 mA or so at 250 V and -8.5 V, its gm and mu.
  const double ia = ParseNumber(byLabel["A"][5]).value_or(0);
  EXPECT_NEAR(ia, 10.4, 1.5);
  EXPECT_GT(ParseNumber(byLabel["A"][6]).value_or(0), 1);
  EXPECT_GT(ParseNumber(byLabel["A"][7]).value_or(0), 5);
  EXPECT_EQ(byLabel["A"][9], "-") << "no fitted model";

  const KathrixResult pairs =
      RunKathrix({"match", "pairs", "--library", library(), "--tube", "12AU7", "--tolerance", "5"}, runDir);
  ASSERT_EQ(pairs.exitCode, 0) << pairs.err;
  // A header, each tube's figures under its set's number, then the set's spread.
  const auto sets = TabRows(pairs.out);
  ASSERT_EQ(sets.size(), 4u) << pairs.out;
  EXPECT_EQ(sets[0], (std::vector<std::string>{"set", "label", "Ia (mA)", "gm (mA/V)", "mu", "emission (%)",
                                               "source"}));
  for (int k = 1; k <= 2; ++k) {
    ASSERT_EQ(sets[static_cast<std::size_t>(k)].size(), 7u) << pairs.out;
    const auto& tube = sets[static_cast<std::size_t>(k)];
    EXPECT_EQ(tube[0], "1");
    EXPECT_EQ(tube[1], k == 1 ? "A" : "B");
    EXPECT_NEAR(ParseNumber(tube[2]).value_or(0), ParseNumber(byLabel[tube[1]][5]).value_or(-1), 1e-3);
    EXPECT_NEAR(ParseNumber(tube[3]).value_or(0), ParseNumber(byLabel[tube[1]][6]).value_or(-1), 1e-3);
    EXPECT_NEAR(ParseNumber(tube[4]).value_or(0), ParseNumber(byLabel[tube[1]][7]).value_or(-1), 1e-3);
    EXPECT_NE(tube[5], "-") << "the emission";
    EXPECT_EQ(tube[6], "simulated 12AU7");
  }
  ASSERT_EQ(sets[3].size(), 4u) << pairs.out;
  EXPECT_EQ(sets[3][0], "1");
  EXPECT_EQ(sets[3][1], "spread");
  EXPECT_LE(ParseNumber(sets[3][2]).value_or(99), 5);
  EXPECT_EQ(sets[3][3], "simulated");

  // Nothing within the tolerance: said on standard error, status 3.
  const KathrixResult quads =
      RunKathrix({"match", "quads", "--library", library(), "--tube", "12AU7"}, runDir);
  EXPECT_EQ(quads.exitCode, 3) << quads.err;
  EXPECT_EQ(quads.out, "") << "three tubes make no quad";
  EXPECT_NE(quads.err.find("no quad of 12AU7 within 10 % among 3 tubes"), std::string::npos) << quads.err;
  const KathrixResult none = RunKathrix({"match", "pairs", "--library", library(), "--tube", "6L6"}, runDir);
  EXPECT_EQ(none.exitCode, 3) << none.err;
  EXPECT_NE(none.err.find("no pair of 6L6 within 10 % among 0 tubes"), std::string::npos) << none.err;
}

// Without --library every verb uses $KATHRIX_LIBRARY, else the data folder's
// library; the reading verbs refuse a library that is not there and make none.
TEST_F(BatchLibrary, EveryVerbUsesTheLibraryInUseAndReadingNeverMakesOne) {
  const std::string setup = setupPath("qt.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, nullptr));
  const QString data = runPath("data");
  const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldLib = qgetenv("KATHRIX_LIBRARY");
  qputenv("XDG_DATA_HOME", data.toUtf8());
  qunsetenv("KATHRIX_LIBRARY");
  const QString inData = data + "/kathrix/library.sqlite";
  struct Reader {
    QStringList args;
  };
  const Reader readers[] = {{{"library", "list"}},
                            {{"library", "list", "--recent"}},
                            {{"library", "export", "1", "--csv", "x.csv"}},
                            {{"match", "pairs", "--tube", "12AX7"}}};
  for (const Reader& r : readers) {
    const KathrixResult res = RunKathrix(r.args, runDir);
    EXPECT_EQ(res.exitCode, 2) << r.args.join(' ').toStdString() << ": " << res.err;
    EXPECT_NE(res.err.find("no library at " + inData.toStdString()), std::string::npos) << res.err;
  }
  const KathrixResult typo = RunKathrix({"library", "list", "--library", runPath("tubse.sqlite")}, runDir);
  EXPECT_EQ(typo.exitCode, 2);
  EXPECT_NE(typo.err.find("no library at " + runPath("tubse.sqlite").toStdString()), std::string::npos);
  EXPECT_FALSE(QFile::exists(runPath("tubse.sqlite")));
  EXPECT_FALSE(QFile::exists(inData));
  EXPECT_FALSE(QFile::exists(data + "/kathrix")) << "reading makes not even the folder";

  // A run with a type and a label keeps, into the data folder's library.
  const KathrixResult kept = RunKathrix({"quicktest", "triode", QString::fromStdString(setup), "--port",
                                         "sim", "--tsv", "--tube", "12AX7", "--label", "T1"},
                                        runDir);
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_NE(kept.err.find("kept as record 1 in " + inData.toStdString()), std::string::npos) << kept.err;
  const KathrixResult list = RunKathrix({"library", "list"}, runDir);
  ASSERT_EQ(list.exitCode, 0) << list.err;
  ASSERT_EQ(TabRows(list.out).size(), 1u) << list.out;
  EXPECT_EQ(TabRows(list.out)[0][2], "T1");
  const KathrixResult recent = RunKathrix({"library", "list", "--recent"}, runDir);
  ASSERT_EQ(recent.exitCode, 0) << recent.err;
  EXPECT_EQ(recent.out, "") << "a labelled keep is no journal record";

  // KATHRIX_LIBRARY before the data folder.
  qputenv("KATHRIX_LIBRARY", library().toUtf8());
  const KathrixResult env = RunKathrix({"library", "list"}, runDir);
  EXPECT_EQ(env.exitCode, 2);
  EXPECT_NE(env.err.find("no library at " + library().toStdString()), std::string::npos) << env.err;

  if (oldData.isNull())
    qunsetenv("XDG_DATA_HOME");
  else
    qputenv("XDG_DATA_HOME", oldData);
  if (oldLib.isNull())
    qunsetenv("KATHRIX_LIBRARY");
  else
    qputenv("KATHRIX_LIBRARY", oldLib);
}

// A label holds what was typed, a line break and an escape sequence
// included; the list and the match show them escaped, one record to a line,
// and nothing reaches the terminal raw.
TEST_F(BatchLibrary, ControlCharactersOfALabelAreShownEscaped) {
  const std::string setup = setupPath("qt.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) { app.s.dblQTTVg = -8.5; }));
  const char* const labels[] = {"A\nB\x1b[2J", "tab\there\r"};
  std::vector<std::unique_ptr<KathrixProcess>> runs;
  for (const char* label : labels)
    runs.push_back(std::make_unique<KathrixProcess>(
        QStringList{"quicktest", "triode", QString::fromStdString(setup), "--port", "sim:12AU7", "--library",
                    library(), "--tube", "12AU7", "--label", QString::fromUtf8(label), "--quiet"},
        runDir));
  for (auto& p : runs) {
    const KathrixResult r = p->wait();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  const KathrixResult list = RunKathrix({"library", "list", "--library", library()}, runDir);
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(list.out.find('\r'), std::string::npos);
  const auto rows = TabRows(list.out);
  ASSERT_EQ(rows.size(), 2u) << list.out;
  std::vector<std::string> shown;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 12u) << "a tab of a label splits no column";
    shown.push_back(row[2]);
  }
  std::sort(shown.begin(), shown.end());
  // Escaped once: the record holds the characters themselves.
  EXPECT_EQ(shown, (std::vector<std::string>{"A\\nB\\x1b[2J", "tab\\there\\r"}));

  const KathrixResult pairs =
      RunKathrix({"match", "pairs", "--library", library(), "--tube", "12AU7", "--tolerance", "100"}, runDir);
  ASSERT_EQ(pairs.exitCode, 0) << pairs.err;
  // Under the header: the pair's two tubes, then its spread; a tab or a
  // line end of a label splits no line and no column.
  const auto sets = TabRows(pairs.out);
  ASSERT_EQ(sets.size(), 4u) << pairs.out;
  EXPECT_EQ(sets[3][1], "spread");
  std::vector<std::string> matched;
  for (std::size_t i = 1; i <= 2; ++i) {
    ASSERT_EQ(sets[i].size(), 7u) << pairs.out;
    matched.push_back(sets[i][1]);
  }
  std::sort(matched.begin(), matched.end());
  EXPECT_EQ(matched, shown);
}

TEST_F(BatchLibrary, ALibraryThatCannotBeOpenedStopsTheRunBeforeItBegins) {
  const std::string setup = setupPath("qt.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, nullptr));
  // The first is a file in a folder that does not exist. The second is a PostgreSQL address whose
  // host is a path, which libpq takes as the folder of a Unix socket, so the failure needs no
  // network.
  const QString where[] = {runPath("no/such/folder/tubes.sqlite"),
                           "postgresql://kx:s3cret@/tubes?host=" + runPath("no-server")};
  for (const QString& lib : where) {
    const KathrixResult r = RunKathrix({"measure", QString::fromStdString(setup), "--port", "sim", "--csv",
                                        "never.csv", "--library", lib, "--tube", "12AX7", "--label", "T1"},
                                       runDir, 30000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("could not be opened"), std::string::npos) << r.err;
    // The address carries a password, and the message about the failed opening must not repeat it.
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
    EXPECT_FALSE(QFile::exists(runPath("never.csv")));
  }
}

}  // namespace
}  // namespace kx::test
