#include "graph/PlotExport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "app/App.h"

namespace kx {

namespace {

// BMP first: the default filter, and the format of a name typed without an
// extension.
constexpr const char* kPlotFilter =
    "bitmap (*.bmp)|*.bmp|PNG image (*.png)|*.png|SVG drawing (*.svg)|*.svg|JPEG image (*.jpg)|*.jpg";
constexpr std::array<const char*, 4> kFormats = {"bmp", "png", "svg", "jpg"};

std::string lower(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

// The extension of the file name's last part, without its dot; none when
// that part has no dot.
std::optional<std::string> extensionOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  return lower(base.substr(dot + 1));
}

// The title can come from a set-up file someone else wrote: its file name
// stays in the current directory and holds only characters a file name can
// hold on every system the program runs on.
std::string titleFileName(const std::string& title) {
  std::string name = title;
  for (char& c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  }
  // Device names that Windows will not open as files, whatever the extension.
  static constexpr std::array<const char*, 22> kDevices = {
      "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
      "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
  const std::string l = lower(name);
  for (const char* d : kDevices)
    if (l == d) name.insert(0, 1, '_');
  return name + ".bmp";
}

// Saves the surface's picture; a file that cannot be written, or a name of
// another kind of file, is reported with its name and the reason, and
// nothing else happens.
bool savePicture(App& app, const std::string& path, const Result<std::string>& format, bool atShownSize) {
  if (!format) {
    app.dlg.warning(format.error());
    return false;
  }
  const Status saved = app.canvas.save(path, *format, atShownSize);
  if (saved) return true;
  app.dlg.warning("The plot could not be saved as " + path + ": " + saved.error());
  return false;
}

}  // namespace

Result<std::string> PlotFormatOf(const std::string& path, int selectedFilter) {
  if (const auto ext = extensionOf(path)) {
    if (*ext == "jpeg") return std::string("jpg");
    for (const char* f : kFormats)
      if (*ext == f) return std::string(f);
    return Fail(
        "The plot cannot be saved as " + path +
        ": a plot is saved as a .bmp, .png, .svg or .jpg file (or under a name without extension, as a "
        "bitmap)");
  }
  if (selectedFilter >= 0 && selectedFilter < static_cast<int>(kFormats.size()))
    return std::string(kFormats[static_cast<std::size_t>(selectedFilter)]);
  return std::string(kFormats[0]);
}

void cmdSavePlot_Click(App& app) {
  if (!app.savePlot.loaded) {
    app.savePlot = SavePlotPanel{};
    frmSavePlot_Load(app);
  }
  app.savePlot.visible = true;
}

void frmSavePlot_Load(App& app) {
  SavePlotPanel& p = app.savePlot;
  p.loaded = true;
  p.titleFileName = titleFileName(app.s.txtTitle);
  p.lblFileName = "Save As:  " + p.titleFileName;
}

void frmSavePlot_Unload(App& app) {
  app.savePlot.loaded = false;
  app.savePlot.visible = false;
}

void cmdSavePlot1_Click(App& app) {
  int selectedFilter = 0;
  const std::string path = app.dlg.saveFileNameWithFilter(kPlotFilter, selectedFilter);
  if (path.empty()) return;  // cancelled: the window stays open
  if (savePicture(app, path, PlotFormatOf(path, selectedFilter), app.savePlot.chkShownSize))
    frmSavePlot_Unload(app);
}

bool SavePlotToPath(App& app, const std::string& path) {
  return savePicture(app, path, PlotFormatOf(path), true);
}

void cmdSavePlot2_Click(App& app) {
  if (savePicture(app, app.savePlot.titleFileName, std::string("bmp"), app.savePlot.chkShownSize))
    frmSavePlot_Unload(app);
}

}  // namespace kx
