// SPDX-License-Identifier: MIT
// ID3v1 tag reader: the 128-byte tag at the end of an MPEG audio file, versions 1.0 and 1.1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ByteSource.h"

namespace mirelvo {

// The 148 genre names of ID3v1, indexed by genre number (the spellings are the format's own).
extern const std::array<std::string_view, 148> GenreNames;

// Reads the ID3v1 tag of a named file. Every ReadFromFile starts from the reset values, so a
// failed read leaves them; the object serves any number of files. Texts are 8-bit text in the
// system's code page, NUL bytes inside a value kept.
class TID3v1 {
public:
    TID3v1(); // Create
    void ResetData();

    // True when the last 128 bytes of the file were read, whether or not they hold a tag;
    // TagFound tells whether they did.
    bool ReadFromFile(const std::string& FileName);
    // The same read, made through an open source (one FileImage that several readers share).
    bool ReadFromFile(platform::ByteSource& File);

    bool TagFound() const { return FTagFound; }
    std::uint8_t TagVersion() const { return FTagVersion; } // 1 = ID3v1.0, 2 = ID3v1.1
    const std::string& Title() const { return FTitle; }
    const std::string& Artist() const { return FArtist; }
    const std::string& Album() const { return FAlbum; }
    const std::string& Year() const { return FYear; }
    const std::string& Comment() const { return FComment; }
    std::uint8_t TrackNumber() const { return FTrackNumber; }
    std::uint8_t GenreNumber() const { return FGenreNumber; }
    // The name of GenreNumber, or empty for a number without a name; TagFound is not looked at.
    std::string Genre() const { return FGetGenre(); }

private:
    bool Read(const platform::FileRef& File);
    std::string FGetGenre() const;

    bool FTagFound;
    std::uint8_t FTagVersion;
    std::string FTitle;
    std::string FArtist;
    std::string FAlbum;
    std::string FYear;
    std::string FComment;
    std::uint8_t FTrackNumber;
    std::uint8_t FGenreNumber;
};

namespace id3v1 {

constexpr std::size_t kTagSize = 128;
using TagBlock = std::array<unsigned char, kTagSize>;

// Reads the last 128 bytes of the file into Block; false when opening, positioning, reading
// all 128 bytes or closing fails.
bool ReadTag(const platform::FileRef& File, TagBlock& Block);

// 2 (ID3v1.1) when byte 125 is 0x00 and byte 126 is not, or byte 125 is 0x20 and byte 126 is
// not; 1 (ID3v1.0) otherwise.
std::uint8_t GetTagVersion(const TagBlock& Block);

} // namespace id3v1

} // namespace mirelvo
