// SPDX-License-Identifier: MIT
// What the command-line front end needs of its own process: terminal test and signal setup.
#include "platform/Process.h"

#include <csignal>
#include <unistd.h>

namespace mirelvo::platform {

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace mirelvo::platform
