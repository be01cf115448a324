#pragma once
// The ports on real devices that the tests on pseudo-terminals run against:
// the one the program opens on Linux and macOS, and QSerialPort's, which it
// opens on Windows and which must speak to the instrument just as well.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/DevicePort.h"
#include "ui/PosixSerialPort.h"
#include "ui/QtSerialPort.h"

namespace kx::test {

enum class PortKind { Posix, Qt };

inline std::unique_ptr<ui::DevicePort> MakePort(PortKind kind, PortOverrides overrides) {
  if (kind == PortKind::Posix) return std::make_unique<ui::PosixSerialPort>(std::move(overrides));
  return std::make_unique<ui::QtSerialPort>(std::move(overrides));
}

inline const PortKind kPortKinds[] = {PortKind::Posix, PortKind::Qt};

inline std::string PortKindName(const ::testing::TestParamInfo<PortKind>& info) {
  return info.param == PortKind::Posix ? "Posix" : "Qt";
}

}  // namespace kx::test
