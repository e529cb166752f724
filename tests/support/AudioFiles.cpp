// SPDX-License-Identifier: MIT
// Test support: MPEG audio files with tags, built from a real encoded stream and tag bytes.
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/TestFiles.h"

namespace mirelvo::test {

namespace {

// Writes one second of PCM into a temporary folder and has lame encode it with raw-input options
// that match how the samples are laid out. The MP3 bytes are read before the folder is removed on
// return. On failure it returns an empty string along with a test failure.
std::string Encode() {
    const TempDir dir;
    // One second of a 440 Hz tone, 16-bit little-endian stereo.
    std::string pcm;
    for (int i = 0; i < 44100; ++i) {
        // The sine lies in [-1, 1], so the samples lie in [-8000, 8000], well inside the 16-bit
        // range.
        const auto sample =
            static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265358979 * 440 * i / 44100));
        // The cast to unsigned gives the two's complement bytes, so -1 becomes 0xFFFF and is
        // written as FF FF.
        const auto bits = static_cast<std::uint16_t>(sample);
        // The same sample goes to both channels, low byte first, as -m s and --little-endian
        // expect: 44100 × 4 = 176400 bytes in all.
        for (int channel = 0; channel < 2; ++channel) {
            pcm += static_cast<char>(bits & 0xFF);
            pcm += static_cast<char>(bits >> 8);
        }
    }
    const std::string raw = dir.Write("tone.raw", pcm);
    const std::string mp3 = dir.File("tone.mp3");
    if (!Run("lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s -b 128 " +
             ShellQuote(raw) + " " + ShellQuote(mp3) + " 2>/dev/null")) {
        ADD_FAILURE() << "lame could not encode the test stream";
        return {};
    }
    return ReadAll(mp3);
}

// Empty text returns nothing, so the frame is left out of the tag. The size counts the encoding
// byte and has no terminator: "Song" gives size 5.
std::string TextFrame(std::string_view id, std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const std::string data = std::string(1, '\0') + std::string(text);
    return std::string(id) + BigEndian32(static_cast<std::uint32_t>(data.size())) + Fill(2) + data;
}

// The text is cut to `size` bytes and padded with zero bytes up to it.
std::string Padded(std::string_view text, std::size_t size) {
    std::string field(text.substr(0, size));
    field.resize(size, '\0');
    return field;
}

} // namespace

// The static is set once per program, so lame runs at most once; an empty result from a failed run
// stays empty for every later call.
const std::string& LameStream() {
    static const std::string stream = Encode();
    return stream;
}

std::string FrameStream(std::size_t size) {
    std::string bytes(size, '\x11');
    // A header starts every 417 bytes, the length of an unpadded frame at this rate. It is only
    // written where all four bytes fit: size 1000 gives headers at 0, 417 and 834.
    for (std::size_t p = 0; p + 4 <= size; p += 417) {
        bytes.replace(p, 4, std::string("\xFF\xFB\x90\x00", 4));
    }
    return bytes;
}

// The 16 zero bytes are padding after the frames. The syncsafe size counts the body but not the
// 10-byte header.
std::string ID3v2Tag(std::string_view title, std::string_view artist, std::string_view genre,
                     std::string_view album) {
    const std::string body = TextFrame("TIT2", title) + TextFrame("TPE1", artist) +
                             TextFrame("TCON", genre) + TextFrame("TALB", album) + Fill(16);
    return std::string("ID3\x03\x00\x00", 6) + Syncsafe32(static_cast<std::uint32_t>(body.size())) +
           body;
}

// The fields add up to 3 + 30 + 30 + 30 + 4 + 28 + 1 + 1 + 1 = 128 bytes. The zero byte before the
// track byte marks version 1.1.
std::string ID3v1Tag(std::string_view title, std::string_view artist, int genre) {
    return "TAG" + Padded(title, 30) + Padded(artist, 30) + Padded("", 30) + Padded("", 4) +
           Padded("", 28) + std::string(1, '\0') + std::string(1, '\x01') +
           std::string(1, static_cast<char>(genre));
}

} // namespace mirelvo::test
