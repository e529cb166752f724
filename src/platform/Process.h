// SPDX-License-Identifier: MIT
// What the command-line front end needs of its own process: terminal test and signal setup.
#pragma once

#include <cstdio>

namespace mirelvo::platform {

// True when the stream writes to a terminal.
bool IsTerminal(std::FILE* stream);

// Makes writing past a file-size limit an EFBIG error instead of a kill by SIGXFSZ.
void IgnoreFileSizeSignal();

} // namespace mirelvo::platform
