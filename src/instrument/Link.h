#pragma once
// Serial link: commands sent one character at a time with echo check, replies
// received with a time-out per character, the one-character escape.

#include <string>

namespace kx {

struct App;

inline constexpr double kEchoTimeoutSeconds = 2.0;
inline constexpr double kReplyTimeoutSeconds = 10.0;
inline constexpr char kEscapeChar = '\x27';

void SndString(App& app, const std::string& strCommandString, bool& blnFault);
void RecString(App& app, std::string& strResultString, bool& blnFault);
void SndEsc(App& app);
// Closes the port if it is open.
void CloseComPort(App& app);

}  // namespace kx
