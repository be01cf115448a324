// Placeholder until the serial-port code lands; delete this file when it does.
#include "ui/UiHub.h"

namespace kx::ui {
namespace {
class NoPort : public SerialPort {
 public:
  bool open(int n, std::string& error) override {
    error = "Com Port " + std::to_string(n) + ": no serial support yet";
    return false;
  }
  void close() override {}
  bool isOpen() const override { return false; }
  bool writeByte(char) override { return false; }
  bool waitForByte(double) override { return false; }
  bool readByte(char&) override { return false; }
};
}  // namespace
std::unique_ptr<SerialPort> MakeSerialPort(const Options&) { return std::make_unique<NoPort>(); }
}  // namespace kx::ui
