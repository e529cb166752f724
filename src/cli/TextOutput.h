// SPDX-License-Identifier: MIT
// Text as the command line writes it: UTF-8, with no control character written raw.
#pragma once

#include <string>
#include <string_view>

namespace mirelvo::cli {

// UTF-8 for a terminal: bytes that are not valid UTF-8 become U+FFFD, and control characters
// (C0, DEL, C1) are escaped as \t, \n, \r, \xHH or \u00HH so that they cannot move the cursor
// or recolour the terminal.
std::string ForTerminal(std::string_view utf8);

// A tag text (8-bit, in the system's code page) for a terminal.
std::string TagTextForTerminal(std::string_view ansi);

} // namespace mirelvo::cli
