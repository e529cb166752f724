// SPDX-License-Identifier: MIT
// MPEG audio analyser: header decoding, frame search, VBR headers, encoder mark and the analysis
// of files built from header bytes.
#include "readers/MPEGaudio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/TestFiles.h"

namespace mirelvo {
namespace {

using namespace std::string_literals;
using mpeg::Block;
using mpeg::FrameHeader;
using mpeg::FrameInfo;
using mpeg::VBRData;
using test::BigEndian32;
using test::Fill;
using test::TempDir;

// The FindFrame cases show this as 3458 bytes: a successor header written at 3454 ends the block,
// and one three bytes long at 3455 is cut by it.
constexpr std::size_t kBlock = mpeg::kBlockSize;

// Headers used throughout, with the frame length they give.
const std::string kCBR128 = "\xFF\xFB\x90\x00"s;       // MPEG 1 Layer III, 128 kbit/s, 44100 Hz
const std::string kMono128 = "\xFF\xFB\x90\xC0"s;      // the same, single channel
const std::string kMPEG2L3 = "\xFF\xF3\x80\x00"s;      // MPEG 2 Layer III, 64 kbit/s, 22050 Hz
const std::string kMPEG2L3Mono = "\xFF\xF3\x80\xC0"s;  // the same, single channel
const std::string kMPEG2L2 = "\xFF\xF5\x90\x00"s;      // MPEG 2 Layer II, 80 kbit/s
const std::string kLongest = "\xFF\xFD\xEA\x00"s;      // MPEG 1 Layer II, 384 kbit/s, 32 kHz, pad
const std::string kMPEG25Long = "\xFF\xE5\xEA\x00"s;   // MPEG 2.5 Layer II, 160 kbit/s, 8 kHz, pad
const std::string kLayerI48k = "\xFF\xFF\x44\x00"s;    // MPEG 1 Layer I, 128 kbit/s, 48000 Hz
const std::string kLayerI48kPad = "\xFF\xFF\x46\x00"s; // the same, padded
// 144 * 128000 / 44100 = 417.96, cut to 417, with no padding byte.
constexpr std::size_t kCBR128Length = 417;

// The first four bytes taken as a header; the string must hold at least four.
FrameHeader Header(std::string_view bytes) {
    return {static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]),
            static_cast<unsigned char>(bytes[2]), static_cast<unsigned char>(bytes[3])};
}

// A Block over the string's bytes, with the string's length.
Block View(const std::string& bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// Bytes are replaced in place, never growing the string. If they would not fit, the assertion
// fails and returns from Put only, so the caller goes on.
void Put(std::string& where, std::size_t at, std::string_view bytes) {
    ASSERT_LE(at + bytes.size(), where.size());
    where.replace(at, bytes.size(), bytes);
}

// `size` bytes of frames of one header every `frameLength` bytes; the data between the headers
// is 0x11, which never forms a header. A header cut by the end keeps its first bytes.
std::string Stream(std::string_view header, std::size_t frameLength, std::size_t size) {
    // 0x11 everywhere first, then a header at each frame start.
    std::string bytes(size, '\x11');
    for (std::size_t p = 0; p < size; p += frameLength) {
        // At most the bytes that are left: Stream(kCBR128, 417, 420) puts a full header at 0 and
        // its first three bytes at 417.
        bytes.replace(p, std::min<std::size_t>(4, size - p), header.substr(0, size - p));
    }
    return bytes;
}

std::string CBRStream(std::size_t size) {
    return Stream(kCBR128, kCBR128Length, size);
}

// A stream whose first frame (MPEG 1, two channels) carries a Xing header with these counts.
std::string XingStream(std::string_view header, std::size_t frameLength, std::int32_t frames,
                       std::int32_t bytes, std::size_t size) {
    std::string stream = Stream(header, frameLength, size);
    // Byte 36 is where the VBR header follows the 4-byte header and the side information in an
    // MPEG 1 two-channel frame. The signature is followed by flags 15, then the frame and byte
    // counts, big-endian.
    Put(stream, 36,
        "Xing" + BigEndian32(15) + BigEndian32(static_cast<std::uint32_t>(frames)) +
            BigEndian32(static_cast<std::uint32_t>(bytes)));
    return stream;
}

// An ID3v2.3 tag of `size` bytes in all, its frames area all padding.
std::string ID3v2Tag(std::size_t size) {
    // The size field counts what follows the ten header bytes, so the ID3v2 reader's TagSize comes
    // out as size.
    return "ID3"s + test::Bytes({3, 0, 0}) +
           test::Syncsafe32(static_cast<std::uint32_t>(size - 10)) + Fill(size - 10);
}

// An ID3v1 tag with a comment.
std::string ID3v1Tag(std::string_view comment) {
    // 128 bytes in all, with the comment starting at byte 97.
    std::string tag = "TAG" + Fill(125);
    tag.replace(97, comment.size(), comment);
    return tag;
}

// ---- Frame header ----------------------------------------------------------------------------

TEST(FrameHeader, DecodesAcceptedHeaders) {
    struct Case {
        std::string header;
        std::uint8_t version, layer;
        bool crc;
        std::uint16_t bitRateIndex, sampleRateIndex;
        bool padded;
        std::uint8_t channelMode, modeExtension;
        bool original;
        std::uint16_t bitRate, sampleRate;
        std::uint8_t coefficient;
        std::uint16_t frameLength;
        std::uint8_t deviation;
    };
    const Case cases[] = {
        {kCBR128, 3, 1, false, 9, 0, false, 0, 0, false, 128, 44100, 144, 417, 36},
        {"\xFF\xFB\x92\x64"s, 3, 1, false, 9, 0, true, 1, 2, true, 128, 44100, 144, 418, 36},
        {"\xFF\xFA\x90\x00"s, 3, 1, true, 9, 0, false, 0, 0, false, 128, 44100, 144, 417, 36},
        {"\xFF\xE3\x50\xC0"s, 0, 1, false, 5, 0, false, 3, 0, false, 40, 11025, 72, 261, 13},
        {"\xFF\xF7\xE4\x00"s, 2, 3, false, 14, 1, false, 0, 0, false, 256, 24000, 48, 512, 21},
        {kLongest, 3, 2, false, 14, 2, true, 0, 0, false, 384, 32000, 144, 1729, 36},
        {kMPEG25Long, 0, 2, false, 14, 2, true, 0, 0, false, 160, 8000, 144, 2881, 21},
        {"\xFF\xFF\x12\x00"s, 3, 3, false, 1, 0, true, 0, 0, false, 32, 44100, 48, 38, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.header));
        const FrameHeader header = Header(c.header);
        ASSERT_TRUE(mpeg::IsFrameHeader(header));
        FrameInfo frame;
        frame.Offset = 77; // kept by the decoding
        mpeg::DecodeHeader(header, frame);
        EXPECT_EQ(frame.Offset, 77);
        EXPECT_EQ(frame.HeaderBytes, header);
        EXPECT_EQ(frame.Version, c.version);
        EXPECT_EQ(frame.Layer, c.layer);
        EXPECT_EQ(frame.CRCProtected, c.crc);
        EXPECT_EQ(frame.BitRateIndex, c.bitRateIndex);
        EXPECT_EQ(frame.SampleRateIndex, c.sampleRateIndex);
        EXPECT_EQ(frame.Padded, c.padded);
        EXPECT_EQ(frame.ChannelMode, c.channelMode);
        EXPECT_EQ(frame.ModeExtension, c.modeExtension);
        EXPECT_EQ(frame.Original, c.original);
        EXPECT_EQ(frame.Emphasis, 0);
        EXPECT_EQ(mpeg::GetBitRate(frame), c.bitRate);
        EXPECT_EQ(mpeg::GetSampleRate(frame), c.sampleRate);
        EXPECT_EQ(mpeg::GetCoefficient(frame), c.coefficient);
        EXPECT_EQ(mpeg::GetFrameLength(frame), c.frameLength);
        EXPECT_EQ(mpeg::GetVBRDeviation(frame), c.deviation);
    }
}

TEST(FrameHeader, RejectsReservedAndBrokenHeaders) {
    for (const std::string& bytes : {
             "\xFF\xFB\x00\x00"s, // bit-rate index 0 (free format)
             "\xFF\xFB\xF0\x00"s, // bit-rate index 15
             "\xFF\xEB\x90\x00"s, // version code 1
             "\xFF\xF9\x90\x00"s, // layer code 0
             "\xFF\xFB\x9C\x00"s, // sample-rate index 3
             "\xFF\xFB\x90\x02"s, // emphasis 2
             "\xFE\xFB\x90\x00"s, // broken sync, byte 0
             "\xFF\xDB\x90\x00"s, // broken sync, byte 1
         }) {
        EXPECT_FALSE(mpeg::IsFrameHeader(Header(bytes))) << testing::PrintToString(bytes);
    }
}

TEST(FrameHeader, ResetCodesGiveNoRates) {
    // Version code 1 and sample-rate index 3 are codes of the reset state; they give 0 for both
    // rates and for the frame length.
    FrameInfo reset;
    reset.Version = 1;
    reset.SampleRateIndex = 3;
    EXPECT_EQ(mpeg::GetBitRate(reset), 0);
    EXPECT_EQ(mpeg::GetSampleRate(reset), 0);
    EXPECT_EQ(mpeg::GetFrameLength(reset), 0);
}

// ---- Frame search ----------------------------------------------------------------------------

const VBRData kSentinel{true, {'V', 'B', 'R', 'I'}, 7, 8, 9, "x"};

void ExpectSameVBR(const VBRData& a, const VBRData& b) {
    EXPECT_EQ(a.Present, b.Present);
    EXPECT_EQ(a.Signature, b.Signature);
    EXPECT_EQ(a.FrameCount, b.FrameCount);
    EXPECT_EQ(a.ByteCount, b.ByteCount);
    EXPECT_EQ(a.Quality, b.Quality);
    EXPECT_EQ(a.VendorText, b.VendorText);
}

TEST(FindFrame, FindsTheFirstHeaderFollowedByAnotherInsideTheBlock) {
    struct Case {
        const char* name;
        std::size_t blockSize;
        std::vector<std::pair<std::size_t, std::string>> headers;
        bool located;
        std::int32_t offset;
        std::uint16_t frameBytes;
    };
    // A header counts only when another valid header, of any version, starts exactly its frame
    // length later. Start positions run up to 1729, and the successor's four bytes must lie inside
    // the block: kLongest at 1725 has its successor at 1725 + 1729 = 3454. A block of 1728 bytes
    // finds nothing, even with a pair at its start.
    const Case cases[] = {
        {"pair at 0", kBlock, {{0, kCBR128}, {417, kCBR128}}, true, 0, 417},
        {"lone header, pair at 100",
         kBlock,
         {{0, kCBR128}, {100, kCBR128}, {517, kCBR128}},
         true,
         100,
         417},
        {"successor of another version", kBlock, {{0, kCBR128}, {417, kMPEG2L2}}, true, 0, 417},
        {"long MPEG 2.5 frame", kBlock, {{0, kMPEG25Long}, {2881, kCBR128}}, true, 0, 2881},
        {"last position searched", kBlock, {{1729, kCBR128}, {2146, kCBR128}}, true, 1729, 417},
        {"beyond the last position", kBlock, {{1730, kCBR128}, {2147, kCBR128}}, false, 0, 0},
        {"block of 1728 bytes", 1728, {{0, kCBR128}, {417, kCBR128}, {834, kCBR128}}, false, 0, 0},
        {"successor ends the block", kBlock, {{1725, kLongest}, {3454, kCBR128}}, true, 1725, 1729},
        {"successor cut by the block end",
         kBlock,
         {{1726, kLongest}, {3455, kCBR128.substr(0, 3)}},
         false,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = Fill(c.blockSize);
        for (const auto& [at, header] : c.headers) {
            Put(block, at, header);
        }
        // The search starts from the sentinel. A located frame without a VBR signature clears it;
        // a failed search leaves it as it was.
        VBRData vbr = kSentinel;
        const FrameInfo frame = mpeg::FindFrame(View(block), vbr);
        EXPECT_EQ(frame.Located, c.located);
        if (c.located) {
            EXPECT_EQ(frame.Offset, c.offset);
            EXPECT_EQ(frame.FrameBytes, c.frameBytes);
            EXPECT_EQ(frame.HeaderBytes, Header(block.substr(c.offset, 4)));
            ExpectSameVBR(vbr, VBRData{}); // no signature: cleared
        } else {
            ExpectSameVBR(vbr, kSentinel); // untouched
        }
    }
}

TEST(FindFrame, LooksForTheVBRHeaderAfterTheSideInformation) {
    struct Case {
        std::string header;
        std::size_t deviation;
    };
    // The VBR header lies deviation bytes after the frame start: 36 for MPEG 1 two-channel, 21 for
    // MPEG 1 single-channel and MPEG 2 two-channel, and 13 for MPEG 2 single-channel.
    const Case cases[] = {
        {kCBR128, 36},      {"\xFF\xFA\x90\x00"s, 36}, // a CRC does not move it
        {kMono128, 21},     {kMPEG2L3, 21},
        {kMPEG2L3Mono, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.header));
        FrameInfo decoded;
        mpeg::DecodeHeader(Header(c.header), decoded);
        // 100 zero bytes come first, then frames filled with 0x11. The frame is found at 100, and
        // its side information is not zero, which is why XingFrame is false.
        std::string block =
            Fill(100) + Stream(c.header, mpeg::GetFrameLength(decoded), kBlock - 100);
        // The flags word is 0, yet the frame count 500 is still read from its fixed place.
        Put(block, 100 + c.deviation, "Xing" + BigEndian32(0) + BigEndian32(500));
        VBRData vbr;
        const FrameInfo frame = mpeg::FindFrame(View(block), vbr);
        ASSERT_TRUE(frame.Located);
        EXPECT_EQ(frame.Offset, 100);
        EXPECT_FALSE(frame.XingFrame);
        EXPECT_TRUE(vbr.Present);
        EXPECT_EQ(vbr.FrameCount, 500);
    }
}

TEST(FindFrame, MarksAFrameWhoseSideInformationIsZero) {
    // All zeros besides the two headers, so the side information after the first header is zero
    // and the frame is marked. One nonzero byte at 9, inside that area, clears the mark.
    std::string block = Fill(kBlock);
    Put(block, 0, kCBR128);
    Put(block, 417, kCBR128);
    VBRData vbr;
    EXPECT_TRUE(mpeg::FindFrame(View(block), vbr).XingFrame);
    Put(block, 9, "\x01");
    EXPECT_FALSE(mpeg::FindFrame(View(block), vbr).XingFrame);
}

TEST(BlockRoutines, NeverLookPastTheEndOfTheBlock) {
    const std::string block = Fill(20) + kCBR128.substr(0, 3);
    // ValidFrameAt needs all four header bytes inside the block: at 19 of 23 bytes they fit, at 20
    // only three remain.
    EXPECT_TRUE(mpeg::ValidFrameAt(19, View(Fill(19) + kCBR128)));
    EXPECT_FALSE(mpeg::ValidFrameAt(20, View(block)));
    EXPECT_FALSE(mpeg::ValidFrameAt(60000, View(block)));
    // Over zeros, IsXing is true at 17 of 23 bytes and false at 18, so the bytes it reads still
    // fit from 17 but not from 18.
    EXPECT_TRUE(mpeg::IsXing(17, View(Fill(23))));
    EXPECT_FALSE(mpeg::IsXing(18, View(Fill(23))));

    VBRData vbr = kSentinel;
    // A signature cut by the block end is not matched, and the data is cleared.
    mpeg::FindVBR(2, View("\x11\x11Xin"s), vbr);
    ExpectSameVBR(vbr, VBRData{});

    // A header cut by the end reads zeros for what is missing.
    mpeg::FindVBR(0, View("Xing" + BigEndian32(0) + "\x12\x34"s), vbr);
    EXPECT_TRUE(vbr.Present);
    EXPECT_EQ(vbr.FrameCount, 0x12340000);
    EXPECT_EQ(vbr.ByteCount, 0);
    EXPECT_EQ(vbr.VendorText, Fill(8));
    // Far past the end every byte reads as zero: the counts become 0, and Present is true
    // afterwards.
    mpeg::GetFhGInfo(1000, View(block), vbr);
    EXPECT_TRUE(vbr.Present);
    EXPECT_EQ(vbr.FrameCount, 0);
}

// ---- VBR headers and the encoder mark -------------------------------------------------------

TEST(FindVBR, ReadsXingAndVBRIHeaders) {
    struct Case {
        const char* name;
        std::string bytes; // at index 10
        bool present;
        std::string signature;
        std::int32_t frames, bytesCount;
        std::uint8_t quality;
        std::string vendorText;
    };
    // In the Xing cases the counts sit 8 and 12 bytes after the signature. The quality byte is at
    // 4 + 4 + 4 + 4 + 103 = 119, followed by eight vendor bytes.
    const std::string counts = BigEndian32(256) + BigEndian32(4096);
    const std::string xingTail = Fill(103) + "\x55" + "LAME3.96";
    // Xing counts are read whatever the flags word says, and FF FF FF FF comes out as -1. In VBRI
    // the quality is at bytes 8 and 9, the byte count comes before the frame count, and there is
    // no vendor text. An unknown signature clears every field, the signature included.
    const Case cases[] = {
        {"Xing", "Xing" + BigEndian32(15) + counts + xingTail, true, "Xing", 256, 4096, 0x55,
         "LAME3.96"},
        {"Xing, flags word 0", "Xing" + BigEndian32(0) + counts + xingTail, true, "Xing", 256, 4096,
         0x55, "LAME3.96"},
        {"Xing, count FF FF FF FF", "Xing" + BigEndian32(15) + BigEndian32(0xFFFFFFFF) + counts,
         true, "Xing", -1, 256, 0, Fill(8)},
        {"Xing, vendor text with zeros", "Xing" + Fill(115) + "\x01" + "LAME" + Fill(4), true,
         "Xing", 0, 0, 1, "LAME" + Fill(4)},
        {"VBRI", "VBRI" + Fill(4) + "\x00\x50"s + BigEndian32(4096) + BigEndian32(256), true,
         "VBRI", 256, 4096, 0x50, ""},
        {"lower-case xing", "xing" + BigEndian32(15) + counts, false, Fill(4), 0, 0, 0, ""},
        {"Info", "Info" + BigEndian32(15) + counts, false, Fill(4), 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = Fill(200);
        Put(block, 10, c.bytes);
        VBRData vbr = kSentinel;
        mpeg::FindVBR(10, View(block), vbr);
        EXPECT_EQ(vbr.Present, c.present);
        EXPECT_EQ(std::string(vbr.Signature.begin(), vbr.Signature.end()), c.signature);
        EXPECT_EQ(vbr.FrameCount, c.frames);
        EXPECT_EQ(vbr.ByteCount, c.bytesCount);
        EXPECT_EQ(vbr.Quality, c.quality);
        EXPECT_EQ(vbr.VendorText, c.vendorText);
    }
}

TEST(FindVendorID, SearchesWindowsFromTheEndOfTheBlock) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::string>> marks; // bytes before the block end
        std::uint16_t size;
        std::string expected;
    };
    // A mark must start within the last size + 8 bytes and have eight bytes up to the end. With
    // size 2000, a mark 2008 bytes from the end is found and one 2009 bytes from the end is not,
    // and "LAME" seven bytes from the end is not found. LAME marks give eight characters and GOGO
    // four, the mark nearest the end wins, and case matters. With size kBlock - 9, a mark at the
    // block start lies one byte out of reach.
    const Case cases[] = {
        {"last eight bytes, size 0", {{8, "LAME3.90"}}, 0, "LAME3.90"},
        {"GOGO, size 0", {{8, "GOGO"}}, 0, "GOGO"},
        {"nearest to the end wins", {{100, "GOGO"}, {300, "LAME3.90"}}, 2000, "GOGO"},
        {"first window of size 2000", {{2008, "LAME3.97"}}, 2000, "LAME3.97"},
        {"beyond size 2000", {{2009, "LAME3.97"}}, 2000, ""},
        {"in the last seven bytes", {{7, "LAME"}}, 100, ""},
        {"case matters", {{8, "lame3.90"}, {20, "Gogo"}}, 100, ""},
        {"size beyond the block", {{kBlock, "LAME3.80"}}, 65535, "LAME3.80"},
        {"size one short of the block", {{kBlock, "LAME3.80"}}, kBlock - 9, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = Fill(kBlock, '\x11');
        for (const auto& [fromEnd, text] : c.marks) {
            Put(block, kBlock - fromEnd, text);
        }
        EXPECT_EQ(mpeg::FindVendorID(View(block), c.size), c.expected);
    }
    // A seven-byte block is too short for a mark; eight bytes are enough.
    EXPECT_EQ(mpeg::FindVendorID(View("LAME3.9"s), 100), "");
    EXPECT_EQ(mpeg::FindVendorID(View("LAME3.99"s), 100), "LAME3.99");
}

// ---- Analysis of files -----------------------------------------------------------------------

void ExpectResetState(const TMPEGaudio& audio) {
    // The reset codes are version 1, sample-rate index 3, channel mode and mode extension 4, and
    // emphasis 2, with both tag readers cleared as well.
    EXPECT_FALSE(audio.Valid());
    EXPECT_EQ(audio.FileSize(), 0);
    EXPECT_EQ(audio.BitRate(), 0);
    EXPECT_EQ(audio.Duration(), 0.0);
    EXPECT_EQ(audio.VendorID(), "");
    EXPECT_FALSE(audio.VBRHeader().Present);
    const FrameInfo& frame = audio.FirstFrame();
    EXPECT_FALSE(frame.Located);
    EXPECT_EQ(frame.Offset, 0);
    EXPECT_EQ(frame.Version, 1);
    EXPECT_EQ(frame.Layer, 0);
    EXPECT_EQ(frame.BitRateIndex, 0);
    EXPECT_EQ(frame.SampleRateIndex, 3);
    EXPECT_EQ(frame.ChannelMode, 4);
    EXPECT_EQ(frame.ModeExtension, 4);
    EXPECT_EQ(frame.Emphasis, 2);
    EXPECT_FALSE(audio.ID3v2Reader().TagFound());
    EXPECT_EQ(audio.ID3v2Reader().TagSize(), 0);
    EXPECT_FALSE(audio.ID3v1Reader().TagFound());
}

TEST(TMPEGaudio, FileWithoutFrameLeavesTheResetState) {
    TempDir dir;
    const std::string good = dir.Write("good.mp3", CBRStream(100000));
    struct Case {
        const char* name;
        std::string path;
        bool result;
    };
    // Files of zeros read true but give no frame; a file too short for an ID3v1 tag, or a missing
    // one, reads false. Either way everything resets, even the ID3v2 tag that really is in the
    // second file.
    const Case cases[] = {
        {"zeros", dir.Write("zeros.mp3", Fill(10000)), true},
        {"tags around zeros", dir.Write("tagged.mp3", ID3v2Tag(1000) + Fill(10000) + ID3v1Tag("")),
         true},
        {"shorter than an ID3v1 tag", dir.Write("short.mp3", CBRStream(127)), false},
        {"missing", dir.File("missing.mp3"), false},
    };
    TMPEGaudio audio;
    ExpectResetState(audio);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good read comes first, so the reset after each case shows that earlier values are
        // dropped.
        ASSERT_TRUE(audio.ReadFromFile(good));
        ASSERT_TRUE(audio.Valid());
        EXPECT_EQ(audio.ReadFromFile(c.path), c.result);
        ExpectResetState(audio);
    }
}

TEST(TMPEGaudio, ConstantBitRateFile) {
    TempDir dir;
    TMPEGaudio audio;
    ASSERT_TRUE(audio.ReadFromFile(dir.Write("cbr.mp3", CBRStream(1000000))));
    EXPECT_TRUE(audio.Valid());
    EXPECT_EQ(audio.FileSize(), 1000000);
    EXPECT_EQ(audio.BitRate(), 128);
    // Without a VBR header, the duration is the audio bytes at the header's rate: 1000000 * 8 /
    // 128000 = 62.5 s.
    EXPECT_EQ(audio.Duration(), 62.5);
    EXPECT_EQ(audio.FirstFrame().Offset, 0);
    EXPECT_EQ(audio.FirstFrame().FrameBytes, 417);
    EXPECT_FALSE(audio.VBRHeader().Present);
    EXPECT_EQ(audio.VendorID(), "");
}

TEST(TMPEGaudio, TaggedFileMeasuresTheAudioBetweenTheTags) {
    TempDir dir;
    // Ten bytes before the first frame; the encoder mark closes the audio, and a GOGO in the
    // ID3v1 comment would win if the mark block reached into the tag.
    std::string audioData = Fill(10, '\x11') + CBRStream(1000000 - 10);
    Put(audioData, audioData.size() - 8, "LAME3.99");
    const std::string file = ID3v2Tag(4096) + audioData + ID3v1Tag("a GOGO comment");
    TMPEGaudio audio;
    ASSERT_TRUE(audio.ReadFromFile(dir.Write("tagged.mp3", file)));
    EXPECT_EQ(audio.ID3v2Reader().TagSize(), 4096);
    EXPECT_TRUE(audio.ID3v1Reader().TagFound());
    // FileSize counts the tags. The duration counts only the 1000000 - 10 bytes from the first
    // frame up to the ID3v1 tag.
    EXPECT_EQ(audio.FileSize(), 4096 + 1000000 + 128);
    EXPECT_EQ(audio.FirstFrame().Offset, 10);
    EXPECT_DOUBLE_EQ(audio.Duration(), 999990.0 / 128 / 1000 * 8);
    EXPECT_EQ(audio.VendorID(), "LAME3.99");
    EXPECT_TRUE(audio.Valid());
}

TEST(TMPEGaudio, EncoderMarkNearestTheEndOfTheAudio) {
    TempDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {"LAME3.98", "LAME3.98"},
        {"GOGO", "GOGO"},
        {"", ""},
    };
    TMPEGaudio audio;
    for (const auto& [tail, expected] : cases) {
        std::string stream = CBRStream(200000);
        // An empty tail writes nothing, and the stream's own last bytes hold no mark.
        Put(stream, stream.size() - 8, tail);
        ASSERT_TRUE(audio.ReadFromFile(dir.Write("mark.mp3", stream)));
        EXPECT_EQ(audio.VendorID(), expected) << tail;
    }
}

TEST(TMPEGaudio, XingHeaderGivesBitRateAndDuration) {
    TempDir dir;
    // 10000 frames of 1152 samples last 11520000 / 44100 = 261.2 s. 4180000 bytes over that time
    // is 128.0125 kbit/s, reported as 128.
    std::string stream = XingStream(kCBR128, kCBR128Length, 10000, 4180000, 100000);
    Put(stream, stream.size() - 8, "LAME3.99"); // not read: a VBR header is present
    TMPEGaudio audio;
    ASSERT_TRUE(audio.ReadFromFile(dir.Write("xing.mp3", stream)));
    EXPECT_TRUE(audio.VBRHeader().Present);
    EXPECT_EQ(audio.BitRate(), 128); // 128.0125
    EXPECT_DOUBLE_EQ(audio.Duration(), 11520000.0 / 44100);
    EXPECT_EQ(audio.VendorID(), "");
    EXPECT_TRUE(audio.Valid());
}

TEST(TMPEGaudio, XingHeaderWithoutFrameCountFallsBackToTheHeader) {
    TempDir dir;
    TMPEGaudio audio;
    // A frame count of 0 or below is not used. The rate comes from the header and the duration
    // from the file size, 100000 * 8 / 128000 = 6.25 s, while the VBR header still counts as
    // present, so the mark is not read.
    for (const std::int32_t frames : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(frames);
        std::string stream = XingStream(kCBR128, kCBR128Length, frames, 4180000, 100000);
        Put(stream, stream.size() - 8, "LAME3.99");
        ASSERT_TRUE(audio.ReadFromFile(dir.Write("xing.mp3", stream)));
        EXPECT_TRUE(audio.VBRHeader().Present);
        EXPECT_EQ(audio.BitRate(), 128);
        EXPECT_EQ(audio.Duration(), 6.25);
        EXPECT_EQ(audio.VendorID(), "");
    }
}

TEST(TMPEGaudio, VBRArithmeticRoundsWrapsAndKeepsLow16Bits) {
    struct Case {
        const char* name;
        std::string header;
        std::size_t frameLength;
        std::int32_t frames, bytes;
        std::uint16_t bitRate;
        double duration;
    };
    // MPEG 1 Layer I at 48000 Hz: the bit rate is exactly bytes / frames, 0.008 s a frame.
    const Case cases[] = {
        {"128.5 to even", kLayerI48k, 128, 2, 257, 128, 0.016},
        {"129.5 to even", kLayerI48k, 128, 2, 259, 130, 0.016},
        {"127.5 to even", kLayerI48k, 128, 2, 255, 128, 0.016},
        {"padding subtracted", kLayerI48kPad, 132, 1, 132, 128, 0.008},
        {"low 16 bits", kLayerI48k, 128, 1, 65536 + 128, 128, 0.008},
        {"negative byte count", kLayerI48k, 128, 1, -128, 65408, 0.008},
        {"most negative byte count", kLayerI48k, 128, 1, std::numeric_limits<std::int32_t>::min(),
         0, 0.008},
        {"sample count wraps negative", kCBR128, 417, 1864136, 0, 0, -2147482624.0 / 44100},
        {"sample count wraps around", kCBR128, 417, 3728271, 0, 0, 896.0 / 44100},
    };
    TempDir dir;
    TMPEGaudio audio;
    // 257 / 2 = 128.5 and 255 / 2 = 127.5 round to 128, and 259 / 2 = 129.5 rounds to 130. The
    // padded frame's 132 bytes lose its 4 padding bytes. The bit rate keeps its low 16 bits: 65664
    // gives 128, -128 gives 65408 and INT32_MIN gives 0. The sample count is 32-bit: 1864136 *
    // 1152 = 2^31 + 1024 wraps to -2147482624, and 3728271 * 1152 = 2^32 + 896 wraps to 896.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(audio.ReadFromFile(
            dir.Write("vbr.mp3", XingStream(c.header, c.frameLength, c.frames, c.bytes, 20000))));
        ASSERT_TRUE(audio.FirstFrame().Located);
        EXPECT_EQ(audio.BitRate(), c.bitRate);
        EXPECT_DOUBLE_EQ(audio.Duration(), c.duration);
    }
}

TEST(TMPEGaudio, ValidityBounds) {
    struct Case {
        const char* name;
        std::string file;
        bool valid;
    };
    // Layer I at 48000 Hz: 100 frames last 0.8 s and the bit rate is bytes / 100.
    auto layerI = [](std::int32_t bytes) { return XingStream(kLayerI48k, 128, 100, bytes, 20000); };
    // A Xing header without count: the header's 128 kbit/s over the file size; 1600 bytes last
    // exactly 0.1 s.
    auto sized = [](std::size_t size) { return XingStream(kCBR128, kCBR128Length, 0, 0, size); };
    const Case cases[] = {
        {"7 kbit/s", layerI(700), false},    {"8 kbit/s", layerI(800), true},
        {"448 kbit/s", layerI(44800), true}, {"449 kbit/s", layerI(44900), false},
        {"0.1 s", sized(1600), true},        {"just below 0.1 s", sized(1599), false},
    };
    TempDir dir;
    TMPEGaudio audio;
    // The valid range is 8 to 448 kbit/s with a length of at least 0.1 s. 700 and 44900 bytes over
    // 100 frames give 7 and 449 kbit/s, and 1599 bytes at 128 kbit/s last 0.0999 s.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(audio.ReadFromFile(dir.Write("bounds.mp3", c.file)));
        EXPECT_EQ(audio.Valid(), c.valid);
    }
}

TEST(TMPEGaudio, FileShorterThanTheMarkBlockReadsFalseButCanBeValid) {
    struct Case {
        std::size_t audioBytes;
        bool id3v1;
        bool result;
    };
    const Case cases[] = {
        {3000, false, false}, {3457, false, false},
        {3458, false, true},  {3457, true, false}, // the mark block ends 128 bytes before the end
        {3458, true, true},
    };
    TempDir dir;
    TMPEGaudio audio;
    // Below 3458 bytes of audio the read reports false, yet the frame is found and the result is
    // valid, since 3000 bytes already last 0.1875 s. With an ID3v1 tag, the bytes before the tag
    // must still reach 3458.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.audioBytes << (c.id3v1 ? " + ID3v1" : ""));
        const std::string file = CBRStream(c.audioBytes) + (c.id3v1 ? ID3v1Tag("") : "");
        EXPECT_EQ(audio.ReadFromFile(dir.Write("short.mp3", file)), c.result);
        EXPECT_TRUE(audio.FirstFrame().Located);
        EXPECT_EQ(audio.VendorID(), "");
        EXPECT_TRUE(audio.Valid());
    }

    // The successor's header ends one byte short of the file: the zero after the read
    // completes it.
    EXPECT_FALSE(audio.ReadFromFile(dir.Write("tiny.mp3", CBRStream(kCBR128Length + 3))));
    // 420 bytes at 128 kbit/s last 420 * 8 / 128000 s, under the 0.1 s bound.
    EXPECT_TRUE(audio.FirstFrame().Located);
    EXPECT_FALSE(audio.Valid()); // 0.026 s
}

TEST(TMPEGaudio, SecondBlockLiesHalfwayIntoTheFile) {
    struct Case {
        const char* name;
        std::size_t tagSize, fileSize, framesAt;
        bool located;
    };
    const Case cases[] = {
        {"no tag", 0, 100000, 50010, true},
        {"counted from the start of the file", 10000, 100000, 45010, true},
        {"inside the tag", 600000, 1000000, 200010, true},
        {"not after a short first read", 4000, 6000, 1010, false},
    };
    TempDir dir;
    TMPEGaudio audio;
    // The second block starts at half of (file size - tag size), counted from the file start:
    // 100000 / 2 = 50000, 90000 / 2 = 45000, and 400000 / 2 = 200000 even though that lies inside
    // the 600000-byte tag. Frames sit 10 bytes in, so the Offset of 10 is relative to that block.
    // With only 2000 bytes after a 4000-byte tag, no frame is found there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file =
            (c.tagSize > 0 ? ID3v2Tag(c.tagSize) : "") + Fill(c.fileSize - c.tagSize);
        Put(file, c.framesAt, CBRStream(1000));
        EXPECT_TRUE(audio.ReadFromFile(dir.Write("middle.mp3", file)));
        ASSERT_EQ(audio.FirstFrame().Located, c.located);
        if (c.located) {
            EXPECT_EQ(audio.ID3v2Reader().TagSize(), static_cast<std::int32_t>(c.tagSize));
            EXPECT_EQ(audio.FirstFrame().Offset, 10);
            // The duration counts the bytes after the tag, less the ten before the frames.
            EXPECT_DOUBLE_EQ(audio.Duration(),
                             static_cast<double>(c.fileSize - c.tagSize - 10) / 128 / 1000 * 8);
        }
    }
}

} // namespace
} // namespace mirelvo
