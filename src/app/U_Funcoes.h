// SPDX-License-Identifier: MIT
// Text helpers of the converter.
#pragma once

#include <string>

namespace mirelvo {

// Replaces every \ / : * ? " < > | by a blank, in that order; the length stays the same and
// every other byte, control characters included, stays as it is.
std::string RemoveCaracterInvalido(std::string Text);

} // namespace mirelvo
