// SPDX-License-Identifier: MIT
// Test support: the frames of hand-built ID3v2 tags, one field after another.
#pragma once

#include <string>
#include <string_view>

namespace mirelvo::test {

// A frame of version 2.3: ID, plain 32-bit size, flags (the second byte given), data.
std::string Frame3(std::string_view id, std::string_view data, int flags2 = 0);
// A frame of version 2.4: ID, syncsafe size, no flags, data.
std::string Frame4(std::string_view id, std::string_view data);
// A frame of version 2.2: three-letter ID, 24-bit size, data.
std::string Frame2(std::string_view id, std::string_view data);

// A text frame's data: encoding byte 0 and 8-bit text.
std::string Latin1(std::string_view text);

} // namespace mirelvo::test
