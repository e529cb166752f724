// SPDX-License-Identifier: MIT
// MPEG audio analyser: finds the first frame of a stream, decodes its header, reads Xing and
// VBRI headers and the encoder mark, and derives bit rate, duration and validity.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "readers/ID3v1.h"
#include "readers/ID3v2.h"

namespace mirelvo {

namespace mpeg {

// Twice the longest frame that an MPEG 1 or MPEG 2 header gives (Layer II, 384 kbit/s,
// 32000 Hz, padded: 1729 bytes).
constexpr std::size_t kLongestFrame = 1729;
constexpr std::size_t kBlockSize = 2 * kLongestFrame;

// A block of bytes read from a file; routines that look past its end see nothing there.
using Block = std::span<const unsigned char>;
using FrameHeader = std::array<unsigned char, 4>;

// The first located frame. A cleared record has every field zero or false.
struct FrameInfo {
    bool Located = false;         // a frame was found; set only by FindFrame
    std::int32_t Offset = 0;      // first byte of the frame, from the start of the block
    std::uint16_t FrameBytes = 0; // frame length as GetFrameLength gives it
    bool XingFrame = false;       // the six bytes after the header are all zero
    FrameHeader HeaderBytes{};    // the header exactly as found
    std::uint8_t Version = 0;     // 0 = MPEG 2.5, 1 = reserved, 2 = MPEG 2, 3 = MPEG 1
    std::uint8_t Layer = 0;       // 0 = reserved, 1 = Layer III, 2 = Layer II, 3 = Layer I
    bool CRCProtected = false;    // the protection bit is 0
    std::uint16_t BitRateIndex = 0;
    std::uint16_t SampleRateIndex = 0;
    bool Padded = false;
    bool PrivateFlag = false;
    std::uint8_t ChannelMode = 0; // 0 stereo, 1 joint, 2 dual, 3 mono; 4 = no mode
    std::uint8_t ModeExtension = 0;
    bool Copyrighted = false;
    bool Original = false;
    std::uint8_t Emphasis = 0;
};

// A variable-bit-rate header read from the first frame. A cleared record has Present false,
// four zero characters as Signature, zero counts and quality, and an empty VendorText.
struct VBRData {
    bool Present = false;
    std::array<char, 4> Signature{}; // "Xing" or "VBRI"
    std::int32_t FrameCount = 0;     // a stored count of 2^31 or more reads negative
    std::int32_t ByteCount = 0;
    std::uint8_t Quality = 0;
    std::string VendorText; // the eight characters after a Xing header; empty for VBRI
};

// Frame header decoding and frame search.
bool IsFrameHeader(const FrameHeader& header);
void DecodeHeader(const FrameHeader& header, FrameInfo& frame);
std::uint8_t GetCoefficient(const FrameInfo& frame);  // samples per frame / 8
std::uint16_t GetBitRate(const FrameInfo& frame);     // kbit/s
std::uint16_t GetSampleRate(const FrameInfo& frame);  // Hz
std::uint8_t GetPadding(const FrameInfo& frame);      // bytes
std::uint16_t GetFrameLength(const FrameInfo& frame); // bytes; padding alone at sample rate 0
std::uint8_t GetVBRDeviation(const FrameInfo& frame); // frame start to VBR signature
bool ValidFrameAt(std::uint16_t index, Block block);
bool IsXing(std::uint16_t index, Block block);
FrameInfo FindFrame(Block block, VBRData& vbr);

// VBR headers and the encoder mark.
void FindVBR(std::uint16_t index, Block block, VBRData& vbr);
void GetXingInfo(std::uint16_t index, Block block, VBRData& vbr);
void GetFhGInfo(std::uint16_t index, Block block, VBRData& vbr);
std::string FindVendorID(Block block, std::uint16_t size);

// Display names, indexed by the codes above.
inline constexpr std::array<std::string_view, 4> VersionNames = {"MPEG 2.5", "MPEG ?", "MPEG 2",
                                                                 "MPEG 1"};
inline constexpr std::array<std::string_view, 4> LayerNames = {"Layer ?", "Layer III", "Layer II",
                                                               "Layer I"};
inline constexpr std::array<std::string_view, 5> ChannelModeNames = {
    "Stereo", "Joint Stereo", "Dual Channel", "Mono", "Unknown"};
inline constexpr std::array<std::string_view, 4> EmphasisNames = {"None", "50/15 ms", "Unknown",
                                                                  "CCIT J.17"};
inline constexpr std::array<std::string_view, 8> EncoderNames = {
    "Unknown", "Xing", "FhG", "LAME", "Blade", "GoGo", "Shine", "QDesign"};

} // namespace mpeg

// Analyses one file at a time. Every ReadFromFile starts from the reset state; the properties
// describe the last analysis.
class TMPEGaudio {
public:
    TMPEGaudio();  // Create
    ~TMPEGaudio(); // Destroy

    // True when the file was read to the end of the analysis, whether or not a frame was
    // found. It can be false while Valid reads true (see the analysis steps).
    bool ReadFromFile(const std::string& FileName);
    // The same analysis, made through an open source: the analyser's own tag readers and its
    // reading steps all read through it, and so may the caller's readers afterwards (one
    // FileImage serves every reader of a file).
    bool ReadFromFile(platform::ByteSource& File);

    std::int32_t FileSize() const { return FFileSize; }
    const std::string& VendorID() const { return FVendorID; }
    const mpeg::VBRData& VBRHeader() const { return FVBRHeader; }
    const mpeg::FrameInfo& FirstFrame() const { return FFirstFrame; }
    const TID3v1& ID3v1Reader() const { return FID3v1Reader; }
    const TID3v2& ID3v2Reader() const { return FID3v2Reader; }

    std::uint16_t BitRate() const { return FGetBitRate(); } // kbit/s
    double Duration() const { return FGetDuration(); }      // seconds
    bool Valid() const { return FGetValid(); }

private:
    bool FRead(const platform::FileRef& File);
    void FResetData();
    // The reading steps: the first block, the second when needed, the encoder block. False
    // when opening, positioning, reading or closing fails.
    bool FReadAudio(const platform::FileRef& File);
    std::uint16_t FGetBitRate() const;
    double FGetDuration() const;
    bool FGetValid() const;

    std::int32_t FFileSize;
    std::string FVendorID;
    mpeg::VBRData FVBRHeader;
    mpeg::FrameInfo FFirstFrame;
    TID3v1 FID3v1Reader;
    TID3v2 FID3v2Reader;
};

} // namespace mirelvo
