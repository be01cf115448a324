#include "instrument/Link.h"

#include <algorithm>

#include "app/App.h"
#include "instrument/ComWindowEvents.h"
#include "instrument/Traffic.h"
#include "protocol/Codec.h"

namespace kx {

namespace {

using protocol::kCommandLength;
using protocol::kReplyLength;
// A port may wake before its time-out without a character (a signal, a
// spurious wake-up); it is asked again for the time left, a few times at most,
// so that a port that keeps returning at once cannot turn the wait into a spin.
constexpr int kMaxRewaits = 8;

// Opens the port if it is closed. A failure is reported once per transfer
// sequence: when the flag is already set the caller has had its message.
bool EnsureOpen(App& app, bool alreadyFaulted) {
  if (app.port.isOpen()) return true;
  const Status opened = app.port.open(app.s.intCOMport);
  if (opened) return true;
  if (!alreadyFaulted) app.dlg.warning("Error, the serial port could not be opened: " + opened.error());
  return false;
}

// An echo normally comes back within two character times. The window may
// keep a picture from a moment ago for such a wait; an echo that takes
// longer than this has the window show the command as it stands. One tick of
// a terminal's read timer: a port waits that long in a single read.
constexpr double kEchoGraceSeconds = 0.1;

// Waits until a character is waiting or `timeout` seconds have passed on the
// program's monotonic clock. The port blocks; nothing here spins. With a
// grace, the first wait lasts no longer than that, and the communications
// window is brought up to date before the wait goes on.
bool WaitForChar(App& app, double timeout, double grace = 0.0) {
  const double deadline = app.clock.now() + timeout;
  double left = timeout;
  for (int attempt = 0; attempt <= kMaxRewaits; ++attempt) {
    const bool first = attempt == 0 && grace > 0.0 && grace < left;
    if (app.port.waitForByte(first ? grace : left)) return true;
    if (first) app.pump.showBeforeWait(Window::Com, false);
    // Never more than asked for: a clock that has not moved gives back the
    // time-out plus the rounding of a large clock reading.
    left = std::min(timeout, deadline - app.clock.now());
    if (left <= 0.0) return false;
  }
  return false;
}

bool WaitForEcho(App& app) {
  app.pump.showBeforeWait(Window::Com, true);
  return WaitForChar(app, kEchoTimeoutSeconds, kEchoGraceSeconds);
}

}  // namespace

void SndString(App& app, const std::string& strCommandString, bool& blnFault) {
  if (!EnsureOpen(app, blnFault)) blnFault = true;
  EnsureComLoaded(app);
  ShowCommandStart(app.com);
  app.pump.repaint(Window::Com);
  if (!blnFault && strCommandString.size() < kCommandLength) {
    // A partial command would leave the instrument waiting for the rest.
    app.dlg.warning("Error, the command \"" + strCommandString + "\" is incomplete and was not sent");
    blnFault = true;
  }
  for (std::size_t i = 0; i < kCommandLength && !blnFault; ++i) {
    const char c = strCommandString[i];
    ShowSent(app.com, c);
    app.pump.repaint(Window::Com);
    if (!app.port.writeByte(c)) {
      app.dlg.warning("Error, the serial port refused to send a character to the Kathrix");
      blnFault = true;
      break;
    }
    // Shown while the character and its echo are on the line.
    char echo = 0;
    if (WaitForEcho(app) && app.port.readByte(echo)) {
      ShowEcho(app.com, echo);
      app.pump.repaint(Window::Com);
      if (echo != c) {
        app.dlg.warning("Error, Kathrix echoed the wrong character");
        blnFault = true;
      }
    } else {
      app.dlg.warning("Error, Kathrix failed to echo character in reasonable time");
      blnFault = true;
    }
  }
}

void RecString(App& app, std::string& strResultString, bool& blnFault) {
  strResultString.clear();
  // The command and its echo stay on the screen while the instrument measures.
  if (!blnFault) app.pump.showBeforeWait(Window::Com, false);
  app.port.expectBurst(kReplyLength);
  for (std::size_t i = 0; i < kReplyLength && !blnFault; ++i) {
    char c = 0;
    if (WaitForChar(app, kReplyTimeoutSeconds) && app.port.readByte(c)) {
      strResultString.push_back(c);
    } else {
      app.dlg.warning("Error, The result string from the Kathrix was interrupted");
      blnFault = true;
    }
  }
}

void SndEsc(App& app) {
  if (!EnsureOpen(app, false)) return;
  app.port.writeByte(kEscapeChar);
}

void CloseComPort(App& app) {
  if (app.port.isOpen()) app.port.close();
}

}  // namespace kx
