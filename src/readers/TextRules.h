// SPDX-License-Identifier: MIT
// Trimming rules shared by the tag readers: bytes 0x20 and below (blank, NUL, control
// characters) count as blank at the ends of a value, and stay when they stand inside it.
#pragma once

#include <string_view>

namespace mirelvo {

constexpr bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

constexpr std::string_view TrimTrailingControls(std::string_view text) {
    while (!text.empty() && IsBlankOrControl(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

constexpr std::string_view TrimControls(std::string_view text) {
    while (!text.empty() && IsBlankOrControl(text.front())) {
        text.remove_prefix(1);
    }
    return TrimTrailingControls(text);
}

} // namespace mirelvo
