#pragma once
// Names that come from outside (file names, device names, words read from a
// file) shown on a terminal: control characters would move the cursor,
// clear the screen or hide the rest of the line.

#include <string>
#include <string_view>

namespace kx {

// `text` with every control character written as an escape: \t, \n and \r,
// any other as \xNN, as are bytes that are not UTF-8 and the C1 controls.
// Printable text, UTF-8 included, is left as it is.
std::string Printable(std::string_view text);

}  // namespace kx
