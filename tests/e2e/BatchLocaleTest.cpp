// Every file and every machine-readable output of a batch run is the same
// under a locale that writes a decimal comma as under "C": the program reads
// its own files back, and scripts read its output, whatever the user's
// locale.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdlib>

#include "e2e/BatchSupport.h"
#include "support/ResultChecks.h"

namespace kx::test {
namespace {

#ifndef KATHRIX_SOURCE_DIR
#error "the tests need the source tree's place"
#endif

// A German locale compiled into a folder of the test's own (LOCPATH), so
// that no locale needs to be installed on the machine; the sources come with
// the `locales` package.
class BatchLocale : public BatchFixture {
 protected:
  void SetUp() override {
    BatchFixture::SetUp();
    localeDir = logPath("locales");
    ASSERT_TRUE(QDir().mkpath(localeDir));
    QProcess def;
    def.start("localedef", {"-i", "de_DE", "-f", "UTF-8", localeDir + "/de_DE.UTF-8"});
    ASSERT_TRUE(def.waitForFinished(60000)) << "localedef did not finish";
    ASSERT_TRUE(QDir(localeDir + "/de_DE.UTF-8").exists())
        << "localedef (package locales) could not make de_DE.UTF-8: "
        << def.readAllStandardError().toStdString();
    oldLocPath_ = qgetenv("LOCPATH");
    oldLcAll_ = qgetenv("LC_ALL");
    qputenv("LOCPATH", localeDir.toUtf8());
  }
  void TearDown() override {
    restore("LOCPATH", oldLocPath_);
    restore("LC_ALL", oldLcAll_);
    BatchFixture::TearDown();
  }
  static void restore(const char* name, const QByteArray& value) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }

  // `kathrix` under the locale, in a working directory of that locale's name.
  KathrixResult run(const char* locale, const QStringList& args) {
    qputenv("LC_ALL", locale);
    const QString dir = runDir + "/" + locale;
    EXPECT_TRUE(QDir().mkpath(dir));
    KathrixResult r = RunKathrix(args, dir);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << locale << ": " << args.join(' ').toStdString() << "\n" << r.err;
    return r;
  }
  std::string fileOf(const char* locale, const char* name) {
    const auto text = ReadWholeFile((runDir + "/" + locale + "/" + name).toStdString());
    EXPECT_TRUE(test::Ok(text)) << locale << "/" << name;
    return test::ValueOr(text, "");
  }

  QString localeDir;

 private:
  QByteArray oldLocPath_, oldLcAll_;
};

// The library list without its time column, which tells when each run was kept.
std::string WithoutTimes(const std::string& list) {
  std::string out;
  for (const std::string& line : SplitLines(list)) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string::npos ? tab : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (fields.size() > 3) fields[3] = "";
    for (const std::string& f : fields) out += f + "\t";
    out += "\n";
  }
  return out;
}

TEST_F(BatchLocale, FilesAndOutputsUnderACommaLocaleAreThoseOfC) {
  // The locale really writes a comma: otherwise the comparison proves nothing.
  {
    qputenv("LC_ALL", "de_DE.UTF-8");
    QProcess p;
    p.start("/usr/bin/printf", {"%.1f", "0.5"});
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.readAllStandardOutput().toStdString(), "0,5");
  }
  const QString examples = QString::fromUtf8(KATHRIX_SOURCE_DIR) + "/examples/";
  const char* const files[] = {"m.kxd", "l.kxd", "b.kxd", "c.csv", "f.csv", "s.lib", "j.json"};
  const QString library = logPath("lib.kxl");
  std::string out[2][4];
  const char* const locales[2] = {"C", "de_DE.UTF-8"};
  for (int i = 0; i < 2; ++i) {
    const char* loc = locales[i];
    run(loc, {"measure", examples + "12AX7-anode-family.kxs", "--port", "sim", "--matrix", "m.kxd", "--list",
              "l.kxd", "--block", "b.kxd", "--csv", "c.csv", "--csv-fit", "f.csv", "--quiet"});
    out[i][0] = run(loc, {"model", "triode", "m.kxd", "--spice", "s.lib", "--json", "j.json"}).out;
    // Each locale keeps one record of the same tube: both show the same.
    out[i][1] = run(loc, {"quicktest", "triode", examples + "quicktest-12AU7.kxs", "--port", "sim:12AU7",
                          "--tsv", "--library", library, "--tube", "12AU7", "--label", "same", "--quiet"})
                    .out;
  }
  // A third of another tube, so that the match has a spread to write.
  run("C", {"quicktest", "triode", examples + "quicktest-12AU7.kxs", "--port", "sim:12AT7", "--library",
            library, "--tube", "12AU7", "--label", "other", "--quiet"});
  for (int i = 0; i < 2; ++i) {
    const char* loc = locales[i];
    out[i][2] = WithoutTimes(run(loc, {"library", "list", "--library", library}).out);
    out[i][3] =
        run(loc, {"match", "pairs", "--library", library, "--tube", "12AU7", "--tolerance", "1000"}).out;
  }
  const std::vector<std::string> list = SplitLines(out[0][2]);
  ASSERT_EQ(list.size(), 3u) << out[0][2];
  EXPECT_EQ(list[1].substr(list[1].find("same")), list[0].substr(list[0].find("same"))) << out[0][2];
  for (const char* f : files) {
    SCOPED_TRACE(f);
    const std::string c = fileOf("C", f);
    EXPECT_FALSE(c.empty());
    EXPECT_EQ(fileOf("de_DE.UTF-8", f), c);
  }
  const char* const outputs[4] = {"model", "quicktest --tsv", "library list", "match"};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(outputs[k]);
    EXPECT_NE(out[0][k].find('.'), std::string::npos) << out[0][k];  // numbers with decimals are there
    EXPECT_EQ(out[1][k], out[0][k]);
  }
}

}  // namespace
}  // namespace kx::test
