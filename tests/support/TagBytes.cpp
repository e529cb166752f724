// SPDX-License-Identifier: MIT
// Test support: the frames of hand-built ID3v2 tags, one field after another.
#include "support/TagBytes.h"

#include <cstdint>

#include "support/TestFiles.h"

namespace mirelvo::test {

// The header is 10 bytes. The size counts only the data, and the first flag byte is always 0.
std::string Frame3(std::string_view id, std::string_view data, int flags2) {
    return std::string(id) + BigEndian32(static_cast<std::uint32_t>(data.size())) +
           Bytes({0, flags2}) + std::string(data);
}

// The size is syncsafe: 200 data bytes give 00 00 01 48.
std::string Frame4(std::string_view id, std::string_view data) {
    return std::string(id) + Syncsafe32(static_cast<std::uint32_t>(data.size())) + Bytes({0, 0}) +
           std::string(data);
}

// The header is 6 bytes and carries no flags.
std::string Frame2(std::string_view id, std::string_view data) {
    return std::string(id) + BigEndian24(static_cast<std::uint32_t>(data.size())) +
           std::string(data);
}

// No terminator is added, so the frame size covers exactly the encoding byte and the text.
std::string Latin1(std::string_view text) {
    return Bytes({0}) + std::string(text);
}

} // namespace mirelvo::test
