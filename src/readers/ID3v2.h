// SPDX-License-Identifier: MIT
// ID3v2 tag reader: the tag at the start of an MPEG audio file, versions 2.2, 2.3 and 2.4.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ByteSource.h"

namespace mirelvo {

namespace id3v2 {

constexpr std::size_t kFrameCount = 35; // known frame IDs, one slot each
constexpr std::size_t kSlotSize = 500;  // bytes kept of one frame's data
constexpr std::size_t kHeaderSize = 10;

// Frame IDs of versions 2.3 and 2.4, and of version 2.2; entry n feeds slot n + 1.
extern const std::array<std::string_view, kFrameCount> FrameIdsNew;
extern const std::array<std::string_view, kFrameCount> FrameIdsOld;

// The working record of one ReadFromFile call.
struct TagInfo {
    std::array<unsigned char, kHeaderSize> Header{}; // "ID3", version, revision, flags, size
    std::int32_t FileLength = 0;
    // Empty, or exactly 500 bytes: the start of the last kept frame with the slot's ID,
    // zero-padded.
    std::array<std::string, kFrameCount> Slots;
};

// Reads the first 10 bytes and the file's length; true when all 10 bytes arrived.
bool ReadHeader(const platform::FileRef& File, TagInfo& Tag);
// Header, frames and padding, plus the footer when flagged; 0 when longer than the file.
std::int32_t GetTagSize(const TagInfo& Tag);
std::uint32_t Swap32(std::uint32_t Value);
// The frame walks of versions 2.3/2.4 and of version 2.2; they fill Tag.Slots.
void ReadFramesNew(const platform::FileRef& File, TagInfo& Tag);
void ReadFramesOld(const platform::FileRef& File, TagInfo& Tag);
// Keeps FrameData in every slot whose ID equals FrameId, when its encoding byte is 0 or 1.
void SetTagItem(std::string_view FrameId, std::string_view FrameData, TagInfo& Tag);

// Decoding of a slot into text in the system's 8-bit code page.
std::string GetANSI(std::string_view Source);
std::string GetContent(std::string_view Source, std::string_view Fallback);
std::int32_t ExtractTrack(std::string_view Source);
std::string ExtractYear(std::string_view Source, std::string_view Fallback);
std::string ExtractGenre(std::string_view Source);
std::string ExtractText(std::string_view Source, bool WithLanguage);

// The strict conversion of a track text to a signed 32-bit number; false when it fails.
bool StrToInt32(std::string_view Text, std::int32_t& Value);

} // namespace id3v2

// Reads the ID3v2 tag of a named file. Every ReadFromFile starts from the reset values, so a
// failed read leaves them; the object serves any number of files. Texts are 8-bit text in the
// system's code page.
class TID3v2 {
public:
    TID3v2(); // Create
    void ResetData();

    // True when the file's first 10 bytes were read, whether or not they begin a tag;
    // TagFound tells whether they did.
    bool ReadFromFile(const std::string& FileName);
    // The same read, made through an open source (one FileImage that several readers share).
    bool ReadFromFile(platform::ByteSource& File);

    bool TagFound() const { return FTagFound; }
    std::uint8_t MajorVersion() const { return FMajorVersion; }
    std::int32_t TagSize() const { return FTagSize; }
    const std::string& Title() const { return FTitle; }
    const std::string& Artist() const { return FArtist; }
    const std::string& Album() const { return FAlbum; }
    std::uint16_t TrackNumber() const { return FTrackNumber; }
    const std::string& TrackText() const { return FTrackText; }
    const std::string& Year() const { return FYear; }
    const std::string& Genre() const { return FGenre; }
    const std::string& Comment() const { return FComment; }
    const std::string& Composer() const { return FComposer; }
    const std::string& EncodedBy() const { return FEncodedBy; }
    const std::string& Copyright() const { return FCopyright; }
    const std::string& Language() const { return FLanguage; }
    const std::string& UrlLink() const { return FUrlLink; }

    // The texts of slots 17 to 35, in the order of FrameExtraIds.
    static constexpr std::size_t kExtraFrames = 19;
    static constexpr std::array<std::string_view, kExtraFrames> FrameExtraIds = {
        "TRIT", "TINT", "TEXT", "TEST", "TIDM", "TCAR", "TVIN", "TMXI", "TMXF", "TRFI",
        "TRFF", "TCAD", "TSUC", "TGRA", "TVOC", "TTPE", "TPIN", "TPFI", "TPMI"};
    const std::array<std::string, kExtraFrames>& ExtraFrames() const { return FExtra; }
    const std::string& FrameTRIT() const { return FExtra[0]; }
    const std::string& FrameTINT() const { return FExtra[1]; }
    const std::string& FrameTEXT() const { return FExtra[2]; }
    const std::string& FrameTEST() const { return FExtra[3]; }
    const std::string& FrameTIDM() const { return FExtra[4]; }
    const std::string& FrameTCAR() const { return FExtra[5]; }
    const std::string& FrameTVIN() const { return FExtra[6]; }
    const std::string& FrameTMXI() const { return FExtra[7]; }
    const std::string& FrameTMXF() const { return FExtra[8]; }
    const std::string& FrameTRFI() const { return FExtra[9]; }
    const std::string& FrameTRFF() const { return FExtra[10]; }
    const std::string& FrameTCAD() const { return FExtra[11]; }
    const std::string& FrameTSUC() const { return FExtra[12]; }
    const std::string& FrameTGRA() const { return FExtra[13]; }
    const std::string& FrameTVOC() const { return FExtra[14]; }
    const std::string& FrameTTPE() const { return FExtra[15]; }
    const std::string& FrameTPIN() const { return FExtra[16]; }
    const std::string& FrameTPFI() const { return FExtra[17]; }
    const std::string& FrameTPMI() const { return FExtra[18]; }

private:
    bool Read(const platform::FileRef& File);
    void DecodeSlots(const id3v2::TagInfo& Tag);

    // The working record, kept between reads so that its slots keep their memory.
    id3v2::TagInfo FTag;

    bool FTagFound;
    std::uint8_t FMajorVersion;
    std::int32_t FTagSize;
    std::string FTitle;
    std::string FArtist;
    std::string FAlbum;
    std::uint16_t FTrackNumber;
    std::string FTrackText;
    std::string FYear;
    std::string FGenre;
    std::string FComment;
    std::string FComposer;
    std::string FEncodedBy;
    std::string FCopyright;
    std::string FLanguage;
    std::string FUrlLink;
    std::array<std::string, kExtraFrames> FExtra; // FrameTRIT ... FrameTPMI
};

} // namespace mirelvo
