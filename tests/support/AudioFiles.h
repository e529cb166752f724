// SPDX-License-Identifier: MIT
// Test support: MPEG audio files with tags, built from a real encoded stream and tag bytes.
#pragma once

#include <string>
#include <string_view>

namespace mirelvo::test {

// A short MPEG 1 Layer III stream (128 kbit/s, 44.1 kHz, about 1 s) that lame encodes once per
// test program; empty (and a test failure) when lame is missing or fails.
const std::string& LameStream();

// A stream of MPEG frames built from header bytes alone (128 kbit/s, 44.1 kHz): valid audio for
// the analyser, no encoder needed.
std::string FrameStream(std::size_t size);

// An ID3v2.3 tag with Latin-1 text frames for the given title, artist and genre (frames with
// empty text are left out) and an optional album.
std::string ID3v2Tag(std::string_view title, std::string_view artist, std::string_view genre,
                     std::string_view album = {});

// A 128-byte ID3v1.1 tag.
std::string ID3v1Tag(std::string_view title, std::string_view artist, int genre);

} // namespace mirelvo::test
