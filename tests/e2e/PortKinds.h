#pragma once
// The ports on real devices that the tests on pseudo-terminals run against:
// the one the program opens on Linux and macOS, and QSerialPort's, which it
// opens on Windows and which must speak to the instrument just as well.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/DevicePort.h"
#include "platform/PosixSerialPort.h"
#include "platform/QtSerialPort.h"

namespace kx::test {

enum class PortKind { Posix, Qt };

inline std::unique_ptr<platform::DevicePort> MakePort(PortKind kind, PortOverrides overrides) {
  if (kind == PortKind::Posix) return std::make_unique<platform::PosixSerialPort>(std::move(overrides));
  return std::make_unique<platform::QtSerialPort>(std::move(overrides));
}

inline const PortKind kPortKinds[] = {PortKind::Posix, PortKind::Qt};

inline std::string PortKindName(const ::testing::TestParamInfo<PortKind>& info) {
  return info.param == PortKind::Posix ? "Posix" : "Qt";
}

}  // namespace kx::test
