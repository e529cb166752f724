// SPDX-License-Identifier: MIT
// MPEG audio analyser: frame header decoding, frame search, VBR headers, encoder mark, analysis.
#include "readers/MPEGaudio.h"

#include <algorithm>
#include <cmath>

#include "platform/BinaryFile.h"

namespace mirelvo {

namespace mpeg {

namespace {

// The frame header (ISO/IEC 11172-3, 13818-3), byte 0 first, bit 7 the most significant:
//
//   AAAAAAAA AAABBCCD EEEEFFGH IIJJKLMM
//
//   A sync word (all ones)      E bit-rate index        I channel mode
//   B version code              F sample-rate index     J mode extension
//   C layer code                G padding bit           K copyright bit
//   D protection bit (0 = CRC)  H private bit           L original/copy bit
//                                                       M emphasis
constexpr unsigned Bits(unsigned char byte, unsigned shift, unsigned width) {
    return (byte >> shift) & ((1u << width) - 1u);
}
constexpr unsigned VersionBits(const FrameHeader& h) {
    return Bits(h[1], 3, 2);
}
constexpr unsigned LayerBits(const FrameHeader& h) {
    return Bits(h[1], 1, 2);
}
constexpr unsigned BitRateBits(const FrameHeader& h) {
    return Bits(h[2], 4, 4);
}
constexpr unsigned SampleRateBits(const FrameHeader& h) {
    return Bits(h[2], 2, 2);
}
constexpr unsigned EmphasisBits(const FrameHeader& h) {
    return Bits(h[3], 0, 2);
}

constexpr std::uint8_t kMPEG1 = 3;
constexpr std::uint8_t kVersionReserved = 1;
constexpr std::uint8_t kLayerI = 3;
constexpr std::uint8_t kLayerII = 2;
constexpr std::uint8_t kLayerReserved = 0;
constexpr std::uint8_t kMono = 3;

// Bit rates in kbit/s by bit-rate index; index 0 (free format) and 15 (bad) give 0.
using BitRateRow = std::array<std::uint16_t, 16>;
constexpr std::array<BitRateRow, 5> kBitRates = {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}, // MPEG 1, Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},    // MPEG 1, Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},     // MPEG 1, Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},    // MPEG 2/2.5, I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},         // MPEG 2/2.5, II/III
}};

// Sample rates in Hz by version code, then sample-rate index; index 3 is reserved.
constexpr std::array<std::array<std::uint16_t, 4>, 4> kSampleRates = {{
    {11025, 12000, 8000, 0},  // MPEG 2.5
    {0, 0, 0, 0},             // reserved
    {22050, 24000, 16000, 0}, // MPEG 2
    {44100, 48000, 32000, 0}, // MPEG 1
}};

// The row of kBitRates for a version and layer code, or none for the reserved codes.
constexpr const BitRateRow* BitRateRowFor(unsigned version, unsigned layer) {
    if (version > 3 || version == kVersionReserved || layer > 3 || layer == kLayerReserved) {
        return nullptr;
    }
    if (version == kMPEG1) {
        return &kBitRates[3 - layer]; // Layer I, II, III
    }
    return &kBitRates[layer == kLayerI ? 3 : 4];
}

// The byte at an index, or 0 past the end of the block.
unsigned char ByteAt(Block block, std::size_t index) {
    return index < block.size() ? block[index] : 0;
}

// Four bytes at an index, most significant first, taken bit for bit as a signed number.
std::int32_t BigEndianAt(Block block, std::size_t index) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        value = (value << 8) | ByteAt(block, index + k);
    }
    return static_cast<std::int32_t>(value);
}

// True when `count` bytes from the index lie inside the block.
bool Fits(Block block, std::size_t index, std::size_t count) {
    return index <= block.size() && count <= block.size() - index;
}

bool TextAt(Block block, std::size_t index, std::string_view text) {
    return Fits(block, index, text.size()) &&
           std::equal(text.begin(), text.end(), block.begin() + static_cast<std::ptrdiff_t>(index),
                      [](char c, unsigned char b) { return static_cast<unsigned char>(c) == b; });
}

FrameHeader HeaderAt(Block block, std::size_t index) {
    return {ByteAt(block, index), ByteAt(block, index + 1), ByteAt(block, index + 2),
            ByteAt(block, index + 3)};
}

bool FrameHeaderAt(Block block, std::size_t index) {
    return Fits(block, index, 4) && IsFrameHeader(HeaderAt(block, index));
}

bool ZerosAt(Block block, std::size_t index, std::size_t count) {
    return Fits(block, index, count) &&
           std::all_of(block.begin() + static_cast<std::ptrdiff_t>(index),
                       block.begin() + static_cast<std::ptrdiff_t>(index + count),
                       [](unsigned char b) { return b == 0; });
}

// The Xing header whose signature starts at the index; the flags word is not consulted.
void ReadXing(std::size_t index, Block block, VBRData& vbr) {
    vbr = VBRData{};
    vbr.Present = true;
    vbr.Signature = {'X', 'i', 'n', 'g'};
    vbr.FrameCount = BigEndianAt(block, index + 8);
    vbr.ByteCount = BigEndianAt(block, index + 12);
    vbr.Quality = ByteAt(block, index + 119);
    vbr.VendorText.resize(8);
    for (std::size_t k = 0; k < vbr.VendorText.size(); ++k) {
        vbr.VendorText[k] = static_cast<char>(ByteAt(block, index + 120 + k));
    }
}

// The VBRI header whose signature starts at the index.
void ReadFhG(std::size_t index, Block block, VBRData& vbr) {
    vbr = VBRData{};
    vbr.Present = true;
    vbr.Signature = {'V', 'B', 'R', 'I'};
    vbr.Quality = ByteAt(block, index + 9);
    vbr.ByteCount = BigEndianAt(block, index + 10);
    vbr.FrameCount = BigEndianAt(block, index + 14);
}

void ReadVBR(std::size_t index, Block block, VBRData& vbr) {
    vbr = VBRData{};
    if (TextAt(block, index, "Xing")) {
        ReadXing(index, block, vbr);
    } else if (TextAt(block, index, "VBRI")) {
        ReadFhG(index, block, vbr);
    }
}

} // namespace

bool IsFrameHeader(const FrameHeader& header) {
    return header[0] == 0xFF && (header[1] & 0xE0) == 0xE0 &&
           VersionBits(header) != kVersionReserved && LayerBits(header) != kLayerReserved &&
           BitRateBits(header) != 0 && BitRateBits(header) != 15 && SampleRateBits(header) != 3 &&
           EmphasisBits(header) != 2;
}

void DecodeHeader(const FrameHeader& header, FrameInfo& frame) {
    frame.HeaderBytes = header;
    frame.Version = static_cast<std::uint8_t>(VersionBits(header));
    frame.Layer = static_cast<std::uint8_t>(LayerBits(header));
    frame.CRCProtected = Bits(header[1], 0, 1) == 0;
    frame.BitRateIndex = static_cast<std::uint16_t>(BitRateBits(header));
    frame.SampleRateIndex = static_cast<std::uint16_t>(SampleRateBits(header));
    frame.Padded = Bits(header[2], 1, 1) == 1;
    frame.PrivateFlag = Bits(header[2], 0, 1) == 1;
    frame.ChannelMode = static_cast<std::uint8_t>(Bits(header[3], 6, 2));
    frame.ModeExtension = static_cast<std::uint8_t>(Bits(header[3], 4, 2));
    frame.Copyrighted = Bits(header[3], 3, 1) == 1;
    frame.Original = Bits(header[3], 2, 1) == 1;
    frame.Emphasis = static_cast<std::uint8_t>(EmphasisBits(header));
}

std::uint8_t GetCoefficient(const FrameInfo& frame) {
    if (frame.Layer == kLayerI) {
        return 48;
    }
    if (frame.Version == kMPEG1 || frame.Layer == kLayerII) {
        return 144;
    }
    return 72;
}

std::uint16_t GetBitRate(const FrameInfo& frame) {
    const BitRateRow* row = BitRateRowFor(frame.Version, frame.Layer);
    if (row == nullptr || frame.BitRateIndex >= row->size()) {
        return 0;
    }
    return (*row)[frame.BitRateIndex];
}

std::uint16_t GetSampleRate(const FrameInfo& frame) {
    if (frame.Version >= kSampleRates.size() || frame.SampleRateIndex >= 4) {
        return 0;
    }
    return kSampleRates[frame.Version][frame.SampleRateIndex];
}

std::uint8_t GetPadding(const FrameInfo& frame) {
    if (!frame.Padded) {
        return 0;
    }
    return frame.Layer == kLayerI ? 4 : 1;
}

std::uint16_t GetFrameLength(const FrameInfo& frame) {
    const std::uint32_t sampleRate = GetSampleRate(frame);
    const std::uint32_t product = std::uint32_t{GetCoefficient(frame)} * GetBitRate(frame) * 1000;
    const std::uint32_t quotient = sampleRate == 0 ? 0 : product / sampleRate;
    return static_cast<std::uint16_t>(quotient + GetPadding(frame));
}

std::uint8_t GetVBRDeviation(const FrameInfo& frame) {
    if (frame.Version == kMPEG1) {
        return frame.ChannelMode == kMono ? 21 : 36;
    }
    return frame.ChannelMode == kMono ? 13 : 21;
}

bool ValidFrameAt(std::uint16_t index, Block block) {
    return FrameHeaderAt(block, index);
}

bool IsXing(std::uint16_t index, Block block) {
    return ZerosAt(block, index, 6);
}

FrameInfo FindFrame(Block block, VBRData& vbr) {
    FrameInfo result;
    if (block.size() < kLongestFrame) {
        return result;
    }
    const std::size_t last = block.size() - kLongestFrame;
    for (std::size_t p = 0; p <= last; ++p) {
        const FrameHeader header = HeaderAt(block, p);
        if (!IsFrameHeader(header)) {
            continue;
        }
        DecodeHeader(header, result);
        const std::size_t n = GetFrameLength(result);
        // The successor header must lie wholly inside the block.
        if (!FrameHeaderAt(block, p + n)) {
            continue;
        }
        result.Located = true;
        result.Offset = static_cast<std::int32_t>(p);
        result.FrameBytes = static_cast<std::uint16_t>(n);
        result.XingFrame = ZerosAt(block, p + 4, 6);
        ReadVBR(p + GetVBRDeviation(result), block, vbr);
        break;
    }
    return result;
}

void FindVBR(std::uint16_t index, Block block, VBRData& vbr) {
    ReadVBR(index, block, vbr);
}

void GetXingInfo(std::uint16_t index, Block block, VBRData& vbr) {
    ReadXing(index, block, vbr);
}

void GetFhGInfo(std::uint16_t index, Block block, VBRData& vbr) {
    ReadFhG(index, block, vbr);
}

std::string FindVendorID(Block block, std::uint16_t size) {
    constexpr std::size_t kMarkLength = 8;
    if (block.size() < kMarkLength) {
        return {};
    }
    const std::size_t windows = std::min<std::size_t>(size, block.size() - kMarkLength) + 1;
    for (std::size_t i = 0; i < windows; ++i) {
        const std::size_t j = block.size() - kMarkLength - i;
        // Most windows begin with neither mark's first letter: look no further there.
        if (block[j] == 'L' && TextAt(block, j, "LAME")) {
            return std::string(reinterpret_cast<const char*>(block.data() + j), kMarkLength);
        }
        if (block[j] == 'G' && TextAt(block, j, "GOGO")) {
            return "GOGO";
        }
    }
    return {};
}

} // namespace mpeg

namespace {

constexpr std::int32_t kBlockLength = static_cast<std::int32_t>(mpeg::kBlockSize);
constexpr std::int32_t kID3v1Length = 128;
constexpr std::uint16_t kMinBitRate = 8;
constexpr std::uint16_t kMaxBitRate = 448;
constexpr double kMinDuration = 0.1;

using BlockBuffer = std::array<unsigned char, mpeg::kBlockSize>;

// Reads up to one block at an absolute position; the part that the read did not fill is zeroed.
// Returns the bytes that arrived, or -1 when positioning or reading fails.
std::int32_t ReadBlockAt(platform::BinaryFile& file, std::int64_t position, BlockBuffer& block) {
    if (!file.Seek(position)) {
        return -1;
    }
    const std::int32_t got = file.ReadSome(block.data(), kBlockLength);
    if (got < 0) {
        return -1;
    }
    std::fill(block.begin() + got, block.end(), 0);
    return got;
}

// Lets a tag reader read the file by its path or through the source.
template <typename Reader> bool ReadTag(Reader& reader, const platform::FileRef& File) {
    return File.Source() != nullptr ? reader.ReadFromFile(*File.Source())
                                    : reader.ReadFromFile(*File.Path());
}

// Rounds to the nearest whole number, a half going to the even neighbour.
double RoundHalfEven(double value) {
    const double rounded = std::round(value); // halves away from zero
    if (std::fabs(value - std::trunc(value)) == 0.5) {
        return 2.0 * std::round(value / 2.0);
    }
    return rounded;
}

// The low 16 bits of a whole number held in a double, as an unsigned number.
std::uint16_t Low16Bits(double whole) {
    if (!std::isfinite(whole)) {
        return 0;
    }
    double low = std::fmod(whole, 65536.0); // exact, in (-65536, 65536)
    if (low < 0) {
        low += 65536.0;
    }
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(low));
}

} // namespace

TMPEGaudio::TMPEGaudio() {
    FResetData();
}

TMPEGaudio::~TMPEGaudio() = default;

void TMPEGaudio::FResetData() {
    FFileSize = 0;
    FVendorID.clear();
    FVBRHeader = mpeg::VBRData{};
    FFirstFrame = mpeg::FrameInfo{};
    FFirstFrame.Version = 1;
    FFirstFrame.SampleRateIndex = 3;
    FFirstFrame.ChannelMode = 4;
    FFirstFrame.ModeExtension = 4;
    FFirstFrame.Emphasis = 2;
    FID3v1Reader.ResetData();
    FID3v2Reader.ResetData();
}

bool TMPEGaudio::ReadFromFile(const std::string& FileName) {
    return FRead(FileName);
}

bool TMPEGaudio::ReadFromFile(platform::ByteSource& File) {
    return FRead(File);
}

bool TMPEGaudio::FRead(const platform::FileRef& File) {
    FResetData();
    bool result = false;
    if (ReadTag(FID3v2Reader, File) && ReadTag(FID3v1Reader, File)) {
        result = FReadAudio(File);
    }
    if (!FFirstFrame.Located) {
        FResetData();
    }
    return result;
}

bool TMPEGaudio::FReadAudio(const platform::FileRef& File) {
    platform::BinaryFile file;
    if (!file.Open(File)) {
        return false;
    }
    FFileSize = file.Size();
    const std::int32_t tagSize = FID3v2Reader.TagSize();
    BlockBuffer block{};

    // The first block starts right after the ID3v2 tag.
    const std::int32_t firstRead = ReadBlockAt(file, tagSize, block);
    if (firstRead < 0) {
        return false;
    }
    FFirstFrame = mpeg::FindFrame(block, FVBRHeader);

    // The second block lies halfway into the file, counted from its start.
    if (!FFirstFrame.Located && firstRead == kBlockLength) {
        const std::int64_t middle = (std::int64_t{FFileSize} - tagSize) / 2;
        if (ReadBlockAt(file, middle, block) < 0) {
            return false;
        }
        FFirstFrame = mpeg::FindFrame(block, FVBRHeader);
    }

    // The encoder mark: the last block ends where the audio data ends.
    if (FFirstFrame.Located && !FVBRHeader.Present) {
        const std::int64_t end =
            std::int64_t{FFileSize} - (FID3v1Reader.TagFound() ? kID3v1Length : 0);
        if (ReadBlockAt(file, end - kBlockLength, block) < 0) {
            return false;
        }
        const auto size = std::min<std::int32_t>(5 * std::int32_t{FFirstFrame.FrameBytes}, 0xFFFF);
        FVendorID = mpeg::FindVendorID(block, static_cast<std::uint16_t>(size));
    }
    return file.Close();
}

std::uint16_t TMPEGaudio::FGetBitRate() const {
    if (FVBRHeader.Present && FVBRHeader.FrameCount > 0) {
        const double average =
            static_cast<double>(FVBRHeader.ByteCount) / static_cast<double>(FVBRHeader.FrameCount);
        const double rate = ((average - mpeg::GetPadding(FFirstFrame)) *
                             mpeg::GetSampleRate(FFirstFrame) / mpeg::GetCoefficient(FFirstFrame)) /
                            1000.0;
        return Low16Bits(RoundHalfEven(rate));
    }
    return mpeg::GetBitRate(FFirstFrame);
}

double TMPEGaudio::FGetDuration() const {
    if (!FFirstFrame.Located) {
        return 0.0;
    }
    if (FVBRHeader.Present && FVBRHeader.FrameCount > 0) {
        const double sampleRate = mpeg::GetSampleRate(FFirstFrame);
        if (sampleRate == 0.0) {
            return 0.0; // a located frame always has a sample rate
        }
        // Samples in the stream, formed in 32 bits and wrapping as a signed number would.
        const std::uint32_t samples = std::uint32_t{mpeg::GetCoefficient(FFirstFrame)} *
                                      static_cast<std::uint32_t>(FVBRHeader.FrameCount) * 8u;
        return static_cast<double>(static_cast<std::int32_t>(samples)) / sampleRate;
    }
    const double bitRate = mpeg::GetBitRate(FFirstFrame);
    if (bitRate == 0.0) {
        return 0.0; // a located frame always has a bit rate
    }
    const double id3v1Bytes = FID3v1Reader.TagFound() ? kID3v1Length : 0;
    const double audioBytes =
        static_cast<double>(FFileSize) - FID3v2Reader.TagSize() - id3v1Bytes - FFirstFrame.Offset;
    return audioBytes / bitRate / 1000.0 * 8.0;
}

bool TMPEGaudio::FGetValid() const {
    if (!FFirstFrame.Located) {
        return false;
    }
    const std::uint16_t bitRate = BitRate();
    return bitRate >= kMinBitRate && bitRate <= kMaxBitRate && Duration() >= kMinDuration;
}

} // namespace mirelvo
