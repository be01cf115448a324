#pragma once
// The records that library_keeper keeps, known to the tests that read them.

#include <string>

#include "library/Record.h"

namespace kx::test {

// A value that differs for every record, point and column, and is not short
// in decimal (so that a value rounded on its way through an engine shows).
inline double PointValue(int record, int point, int column) {
  return (record * 10007.0 + point * 7.0 + column) / 3.0 + 1e-9 * column;
}

inline library::TubeRecord KeeperRecord(const std::string& label, int index, int points) {
  library::TubeRecord r;
  r.tube = "12AX7";
  r.label = label + "-" + std::to_string(index);
  r.kind = library::RecordKind::Curves;
  r.notes = "kept by library_keeper";
  r.setup = std::string(2000, 's');
  for (int k = 0; k < points; ++k) {
    r.points.push_back({PointValue(index, k, 0), PointValue(index, k, 1), PointValue(index, k, 2),
                        PointValue(index, k, 3), PointValue(index, k, 4), PointValue(index, k, 5),
                        PointValue(index, k, 6)});
  }
  r.key.iaOp = PointValue(index, 0, 1);
  return r;
}

}  // namespace kx::test
