#include "batch/OutputChecks.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

#include "graph/PlotExport.h"

namespace kx::batch {

namespace {

bool endsWithNoCase(const std::string& s, const char* ext) {
  const std::size_t n = std::strlen(ext);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != ext[i]) return false;
  return true;
}

// The file a path names, for telling two names of one file apart: made
// absolute first (a relative name has no existing part to resolve), then
// through the links of the part that exists.
std::filesystem::path samePathKey(const std::string& p) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(p), ec).lexically_normal();
  if (ec) return fs::path(p).lexically_normal();
  const fs::path key = fs::weakly_canonical(absolute, ec);
  return ec ? absolute : key;
}

}  // namespace

// The probe file is removed again.
bool CheckOutputs(const Args& a, bool canWriteSvg) {
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--matrix", &a.matrix}, {"--list", &a.list},   {"--block", &a.block}, {"--csv", &a.csv},
      {"--plot", &a.plot},     {"--spice", &a.spice}, {"--json", &a.json}};
  // The input: the set-up file, or the data file of kathrix model.
  std::vector<std::pair<const char*, std::filesystem::path>> seen = {
      a.data.empty() ? std::pair{"the set-up file", samePathKey(a.setup)}
                     : std::pair{"the data file", samePathKey(a.data)}};
  for (const auto& [option, path] : outputs) {
    if (path->empty()) continue;
    const auto key = samePathKey(*path);
    for (const auto& [other, otherKey] : seen) {
      if (key == otherKey) {
        std::fprintf(stderr, "kathrix: %s \"%s\" is the same file as %s\n", option, path->c_str(), other);
        return false;
      }
    }
    seen.emplace_back(option, key);
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::path(*path), ec)) {
      std::fprintf(stderr, "kathrix: cannot write \"%s\": it is a directory\n", path->c_str());
      return false;
    }
    if (std::strcmp(option, "--plot") == 0 && PlotFormatOf(*path).empty()) {
      std::fprintf(stderr, "kathrix: %s\n", PlotFormatRefusal(*path).c_str());
      return false;
    }
    if (!canWriteSvg && std::strcmp(option, "--plot") == 0 && endsWithNoCase(*path, ".svg")) {
      std::fprintf(stderr, "kathrix: cannot write \"%s\": this build cannot write SVG files\n",
                   path->c_str());
      return false;
    }
#if defined(__unix__) || defined(__APPLE__)
    const std::string probe = *path + ".kxprobe" + std::to_string(::getpid());
#else
    const std::string probe = *path + ".kxprobe";
#endif
    std::FILE* f = std::fopen(probe.c_str(), "wbx");
    if (!f) {
      std::fprintf(stderr, "kathrix: cannot write \"%s\": %s\n", path->c_str(), std::strerror(errno));
      return false;
    }
    std::fclose(f);
    std::remove(probe.c_str());
  }
  return true;
}

}  // namespace kx::batch
