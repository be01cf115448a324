#pragma once
// "Open Data": a measurement-matrix file (*.kxd) or a CSV file written by the
// program, read back as the current measurement or as the stored curves.

#include <string>

namespace kx {

struct App;

inline constexpr const char* kOpenDataFilter = "Kathrix data (*.kxd *.csv)|*.kxd;*.csv";

enum class DataInto { Current, Stored };

// Asks for the file, then whether it becomes the current measurement (Yes)
// or the stored curves (No).
void cmdOpenData_Click(App& app);
// Reads the file into the region and redraws. A damaged file is refused
// whole, with its line, and nothing changes; so does a No to replacing
// curves that nobody has kept. False when nothing was read.
bool OpenDataFromPath(App& app, const std::string& path, DataInto into);

}  // namespace kx
