// SPDX-License-Identifier: MIT
// ID3v2 reader: header and size, the frame walks of 2.2 to 2.4, slots, and text decoding.
#include "readers/ID3v2.h"

#include <gtest/gtest.h>

#include "support/TagBytes.h"
#include "support/TestFiles.h"

namespace mirelvo {
namespace {

using namespace std::string_literals;
using test::BigEndian32;
using test::Bytes;
using test::Fill;
using test::Frame2;
using test::Frame3;
using test::Frame4;
using test::Latin1;
using test::Syncsafe32;
using test::TempDir;

// A tag header whose size covers `body` plus `padding` zero bytes, then the body and padding.
std::string Tag(int version, std::string_view body, std::size_t padding = 16, int flags = 0) {
    // The size field is syncsafe and counts the body and padding but not the ten header bytes, so
    // a reader that finds this tag reports TagSize as 10 + body + padding; the revision byte is
    // always 0.
    return "ID3"s + Bytes({version, 0, flags}) +
           Syncsafe32(static_cast<std::uint32_t>(body.size() + padding)) + std::string(body) +
           Fill(padding);
}

// Bytes after the tag, so the tag ends before the end of the file instead of exactly at it.
std::string Audio() {
    return Fill(600, 'U');
}

// Reads a file made of `bytes` and returns the reader.
TID3v2 Read(std::string_view bytes, bool expected = true) {
    // The reader is returned after the directory is gone, so every accessor the tests check works
    // on values kept from ReadFromFile, not on the file.
    TempDir dir;
    TID3v2 tag;
    EXPECT_EQ(tag.ReadFromFile(dir.Write("a.mp3", bytes)), expected);
    return tag;
}

// Every text slot the reader exposes, the extra frames and the track number; a failed read or a
// file without a tag must leave all of them empty.
void ExpectNoTexts(const TID3v2& tag) {
    for (const std::string* text :
         {&tag.Title(), &tag.Artist(), &tag.Album(), &tag.TrackText(), &tag.Year(), &tag.Genre(),
          &tag.Comment(), &tag.Composer(), &tag.EncodedBy(), &tag.Copyright(), &tag.Language(),
          &tag.UrlLink()}) {
        EXPECT_EQ(*text, "");
    }
    for (const std::string& text : tag.ExtraFrames()) {
        EXPECT_EQ(text, "");
    }
    EXPECT_EQ(tag.TrackNumber(), 0);
}

// The reset state adds no tag, version 0 and size 0 to the empty texts; a newly constructed reader
// already has it.
void ExpectReset(const TID3v2& tag) {
    EXPECT_FALSE(tag.TagFound());
    EXPECT_EQ(tag.MajorVersion(), 0);
    EXPECT_EQ(tag.TagSize(), 0);
    ExpectNoTexts(tag);
}

TEST(ID3v2Reader, ReadsTheKnownFramesOfAVersion3Tag) {
    // Each known frame once, in version 3 layout with a Latin-1 encoding byte. COMM carries
    // encoding 0, language eng and an empty description ended by a zero; WXXX has the description
    // desc before the link. TRIT is absent, so its slot stays empty.
    const std::string body = Frame3("TIT2", Latin1("Song")) + Frame3("TPE1", Latin1("Band")) +
                             Frame3("TALB", Latin1("Album")) + Frame3("TRCK", Latin1("5/12")) +
                             Frame3("TYER", Latin1("2004")) + Frame3("TCON", Latin1("(17)Rock")) +
                             Frame3("COMM", "\0eng\0hello"s) + Frame3("TCOM", Latin1("Composer")) +
                             Frame3("TENC", Latin1("Encoder")) + Frame3("TCOP", Latin1("(c)")) +
                             Frame3("TLAN", Latin1("por")) +
                             Frame3("WXXX", "\0desc\0http://x.example"s) +
                             Frame3("TVOC", Latin1("Voice")) + Frame3("TPMI", Latin1("Last"));
    const TID3v2 tag = Read(Tag(3, body) + Audio());
    EXPECT_TRUE(tag.TagFound());
    EXPECT_EQ(tag.MajorVersion(), 3);
    // 10 header bytes + the body + the 16 padding bytes that Tag adds by default.
    EXPECT_EQ(tag.TagSize(), static_cast<std::int32_t>(10 + body.size() + 16));
    EXPECT_EQ(tag.Title(), "Song");
    EXPECT_EQ(tag.Artist(), "Band");
    EXPECT_EQ(tag.Album(), "Album");
    // The number comes from the text before the slash, while TrackText keeps all of it.
    EXPECT_EQ(tag.TrackNumber(), 5);
    EXPECT_EQ(tag.TrackText(), "5/12");
    EXPECT_EQ(tag.Year(), "2004");
    // "(17)Rock" loses everything up to its last closing parenthesis.
    EXPECT_EQ(tag.Genre(), "Rock");
    EXPECT_EQ(tag.Comment(), "hello");
    EXPECT_EQ(tag.Composer(), "Composer");
    EXPECT_EQ(tag.EncodedBy(), "Encoder");
    EXPECT_EQ(tag.Copyright(), "(c)");
    EXPECT_EQ(tag.Language(), "por");
    EXPECT_EQ(tag.UrlLink(), "http://x.example");
    EXPECT_EQ(tag.FrameTVOC(), "Voice");
    EXPECT_EQ(tag.FrameTPMI(), "Last");
    EXPECT_EQ(tag.FrameTRIT(), "");
}

TEST(ID3v2Reader, UnreadableFilesGiveFalseAndResetValues) {
    TempDir dir;
    const std::string tagged = dir.Write("tagged.mp3", Tag(3, Frame3("TIT2", Latin1("A"))));
    // A nine-byte file that stops one byte short of a header, an empty file, a path that does not
    // exist, and a directory.
    const std::string cases[] = {
        dir.Write("nine.mp3", "ID3\3\0\0\0\0\0"s),
        dir.Write("empty.mp3", ""),
        dir.File("missing.mp3"),
        dir.Path().string(),
    };
    TID3v2 tag;
    ExpectReset(tag);
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        // Reading the tagged file first fills the slots, so the reset checked after each failing
        // read shows that a failure clears earlier values rather than keeping them.
        ASSERT_TRUE(tag.ReadFromFile(tagged));
        ASSERT_EQ(tag.Title(), "A");
        EXPECT_FALSE(tag.ReadFromFile(path));
        ExpectReset(tag);
    }
}

TEST(ID3v2Reader, FilesOf2GiBOrMoreAreUnreadable) {
    TempDir dir;
    const std::string tag = Tag(3, Frame3("TIT2", Latin1("Song")));
    TID3v2 reader;
    // 2^31 - 1 bytes is still read; one byte more makes ReadFromFile fail and reset everything.
    EXPECT_TRUE(reader.ReadFromFile(dir.WriteSparse("below.mp3", 0x7FFFFFFF, tag, "")));
    EXPECT_EQ(reader.Title(), "Song");
    EXPECT_FALSE(reader.ReadFromFile(dir.WriteSparse("at.mp3", 0x80000000, tag, "")));
    ExpectReset(reader);
}

TEST(ID3v2Reader, FilesWithoutTheMarkerHaveNoTag) {
    // A lower-case marker, audio alone, and ten bytes that begin with only "ID". Read expects
    // true, so none of these is a failure, yet each leaves the reset state.
    for (const std::string& bytes : {"id3\3\0\0\0\0\0\0"s + Audio(), Audio(), "ID"s + Fill(8)}) {
        ExpectReset(Read(bytes));
    }
}

TEST(ID3v2Reader, HeaderAloneIsATagOfTenBytes) {
    // A size field of 0 with nothing after it: the tag is just its ten-byte header.
    const TID3v2 tag = Read("ID3\3\0\0\0\0\0\0"s);
    EXPECT_TRUE(tag.TagFound());
    EXPECT_EQ(tag.MajorVersion(), 3);
    EXPECT_EQ(tag.TagSize(), 10);
    ExpectNoTexts(tag);
}

TEST(ID3v2Reader, UnknownVersionsKeepHeaderFieldsButReadNoFrames) {
    // For versions 0, 1, 5 and 255, TagFound, MajorVersion and TagSize are kept but no frame is
    // read; padding 0 makes the size 10 + body.
    for (const int version : {0, 1, 5, 255}) {
        const std::string body = Frame3("TIT2", Latin1("Song"));
        const TID3v2 tag = Read(Tag(version, body, 0) + Audio());
        EXPECT_TRUE(tag.TagFound());
        EXPECT_EQ(tag.MajorVersion(), version);
        EXPECT_EQ(tag.TagSize(), static_cast<std::int32_t>(10 + body.size()));
        ExpectNoTexts(tag);
    }
}

// The four size bytes are combined seven bits apart, each with all eight of its bits. 00 00 02 01
// gives 2 * 128 + 1 = 257, plus the 10 header bytes is 267. 00 00 00 80 gives 128 + 10 = 138, and
// 00 00 80 00 gives 128 * 128 + 10 = 16394. Flag 0x10 adds 10 more (277). A tag that would run
// past the file's length gets size 0 but is still found.
TEST(ID3v2Reader, TagSizeWeighsEveryByteWithItsFullValue) {
    struct Case {
        std::string sizeBytes;
        int flags;
        std::size_t fileLength;
        std::int32_t tagSize;
    };
    const Case cases[] = {
        {Bytes({0, 0, 2, 1}), 0, 1000, 267},
        {Bytes({0, 0, 2, 1}), 0x10, 1000, 277},
        {Bytes({0, 0, 2, 1}), 0x10, 277, 277}, // ends exactly at the end of the file
        {Bytes({0, 0, 2, 1}), 0x10, 276, 0},   // one byte beyond it
        {Bytes({0, 0, 0, 0x80}), 0, 1000, 138},
        {Bytes({0, 0, 0x80, 0}), 0, 20000, 16394},
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), 0x10, 1000, 0},
    };
    for (const Case& c : cases) {
        const std::string header = "ID3\3\0"s + static_cast<char>(c.flags) + c.sizeBytes;
        // The header plus zeros up to fileLength bytes, so the tag's end is compared with exactly
        // that length.
        const TID3v2 tag = Read(header + Fill(c.fileLength - 10));
        EXPECT_TRUE(tag.TagFound());
        EXPECT_EQ(tag.TagSize(), c.tagSize) << testing::PrintToString(c.sizeBytes);
    }
}

TEST(ID3v2Reader, TagLongerThanTheFileHasSizeZeroAndNoTexts) {
    const std::string tag = Tag(3, Frame3("TIT2", Latin1("Song")));
    // One byte short: the header fields are kept, but TagSize drops to 0 and no frame is read.
    const TID3v2 reader = Read(tag.substr(0, tag.size() - 1));
    EXPECT_TRUE(reader.TagFound());
    EXPECT_EQ(reader.MajorVersion(), 3);
    EXPECT_EQ(reader.TagSize(), 0);
    ExpectNoTexts(reader);
}

TEST(ID3v2Reader, WalkEndsAtAFrameIdThatIsNotAnUpperCaseLetter) {
    const std::string title = Frame3("TIT2", Latin1("Song"));
    const std::string artist = Frame3("TPE1", Latin1("Band"));
    // After a good TIT2, the next frame begins with a zero, a digit, a lower-case letter or the
    // bytes 3DI. In each case the walk stops there, and the TPE1 behind it is never read.
    const std::string cases[] = {
        title + Fill(10) + artist,             // padding
        title + Frame3("1ABC", "xy") + artist, // digit
        title + Frame3("tPE1", Latin1("x")) + artist,
        title + "3DI"s + Fill(7) + artist, // a footer
    };
    for (const std::string& body : cases) {
        const TID3v2 tag = Read(Tag(3, body) + Audio());
        EXPECT_EQ(tag.Title(), "Song");
        EXPECT_EQ(tag.Artist(), "");
    }
}

TEST(ID3v2Reader, ExtendedHeaderIsReadAsAFrameAndEndsTheWalk) {
    // With flag 0x40, the extended header's size bytes sit where a frame id is expected; their
    // first byte is zero, so the walk stops before TIT2.
    const std::string extended = BigEndian32(6) + Fill(6);
    const TID3v2 tag = Read(Tag(3, extended + Frame3("TIT2", Latin1("Song")), 16, 0x40) + Audio());
    EXPECT_TRUE(tag.TagFound());
    EXPECT_EQ(tag.Title(), "");
}

TEST(ID3v2Reader, FrameWithTheDiscardFlagIsSkipped) {
    // A flag value of 0x80 drops the frame; 0x7F, every other bit of the same flag argument, does
    // not.
    const std::string body = Frame3("TIT2", Latin1("Hidden"), 0x80) +
                             Frame3("TPE1", Latin1("Band")) + Frame3("TALB", Latin1("Album"), 0x7F);
    const TID3v2 tag = Read(Tag(3, body) + Audio());
    EXPECT_EQ(tag.Title(), "");
    EXPECT_EQ(tag.Artist(), "Band");
    EXPECT_EQ(tag.Album(), "Album");
}

TEST(ID3v2Reader, LongFramesKeep500BytesAndTheWalkFollowsTheDeclaredSize) {
    // 599 characters plus the encoding byte make 600 bytes of data. The 500-byte slot keeps the
    // encoding byte and the first 499 characters, while the walk still moves by all 600 bytes and
    // reaches TPE1.
    const std::string text = std::string(300, 'a') + std::string(299, 'b');
    for (const int version : {3, 4}) {
        SCOPED_TRACE(version);
        auto frame = [&](std::string_view id, std::string_view data) {
            return version == 3 ? Frame3(id, data) : Frame4(id, data);
        };
        const std::string body = frame("TIT2", Latin1(text)) + frame("TPE1", Latin1("Band"));
        const TID3v2 tag = Read(Tag(version, body) + Audio());
        EXPECT_EQ(tag.Title(), text.substr(0, 499));
        EXPECT_EQ(tag.Artist(), "Band");
    }
}

TEST(ID3v2Reader, Version4FrameSizesAreSyncsafeUnlessATopBitIsSet) {
    // 200 bytes of data: syncsafe 00 00 01 48; taken as a plain number that would be 328.
    const std::string title =
        "TIT2"s + Bytes({0, 0, 1, 0x48, 0, 0}) + Latin1(std::string(199, 't'));
    const std::string artist = Frame4("TPE1", Latin1("Band"));
    // TPE1 is found only if the walk moved 200 bytes, not 328, past TIT2's header.
    TID3v2 tag = Read(Tag(4, title + artist) + Audio());
    EXPECT_EQ(tag.Title(), std::string(199, 't'));
    EXPECT_EQ(tag.Artist(), "Band");

    // A plain size of 128 (00 00 00 80) has a top bit set: kept as the plain number.
    const std::string plain =
        "TIT2"s + Bytes({0, 0, 0, 0x80, 0, 0}) + Latin1(std::string(127, 'p'));
    // 0x80 is not a valid syncsafe byte, so the size stays 128: the encoding byte and 127
    // characters.
    tag = Read(Tag(4, plain + artist) + Audio());
    EXPECT_EQ(tag.Title(), std::string(127, 'p'));
    EXPECT_EQ(tag.Artist(), "Band");

    // Version 3 sizes are plain: 00 00 01 00 is 256.
    const std::string v3 = "TIT2"s + Bytes({0, 0, 1, 0, 0, 0}) + Latin1(std::string(255, 'v'));
    // TPE1 is reached only if the walk moves by the plain 256 bytes.
    tag = Read(Tag(3, v3 + Frame3("TPE1", Latin1("Band"))) + Audio());
    EXPECT_EQ(tag.Title(), std::string(255, 'v'));
    EXPECT_EQ(tag.Artist(), "Band");
}

TEST(ID3v2Reader, FrameCutOffByTheEndOfTheFileEndsTheWalk) {
    // The header's size covers the whole file; the last frame claims more than is left.
    const std::string body =
        Frame3("TIT2", Latin1("Song")) + "TPE1"s + BigEndian32(50) + Bytes({0, 0}) + Latin1("Band");
    // No padding and no audio: the tag ends exactly at the end of the file, which still counts as
    // fitting.
    const std::string file =
        "ID3\3\0\0"s + Syncsafe32(static_cast<std::uint32_t>(body.size())) + body;
    const TID3v2 tag = Read(file);
    EXPECT_EQ(tag.TagSize(), static_cast<std::int32_t>(file.size()));
    EXPECT_EQ(tag.Title(), "Song");
    // TPE1 claims 50 bytes where only the 5 bytes of its data remain, so it is not kept.
    EXPECT_EQ(tag.Artist(), "");
}

TEST(ID3v2Reader, HostileFrameSizesEndTheWalkSafely) {
    const std::string title = Frame3("TIT2", Latin1("Song"));
    const std::string cases[] = {
        "TPE1"s + Bytes({0x80, 0, 0, 0, 0, 0}) + Latin1("Band"), // 2^31
        "TPE1"s + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0}) + Latin1("Band"),
        "TPE1"s + Bytes({0x7F, 0xFF, 0xFF, 0xFF, 0, 0}) + Latin1("Band"), // past any position
    };
    // In every case the walk ends at the bad size. The TALB after it is not read, while the TIT2
    // before it is.
    for (const std::string& frame : cases) {
        const TID3v2 tag = Read(Tag(3, title + frame + Frame3("TALB", Latin1("Album"))) + Audio());
        EXPECT_EQ(tag.Title(), "Song");
        EXPECT_EQ(tag.Album(), "");
    }
    // The 2^31 - 1 frame is still kept: its first 500 bytes arrived.
    const TID3v2 tag = Read(Tag(3, title + cases[2]) + Audio());
    EXPECT_EQ(tag.Artist().substr(0, 4), "Band");
}

TEST(ID3v2Reader, LastKeptFrameOfAnIdWinsAndOtherEncodingsAreNotKept) {
    struct Case {
        std::string body;
        std::string title;
    };
    // A second TIT2 replaces the first. An encoding-3 frame is dropped and leaves "A". An
    // encoding-2 frame alone leaves nothing. An empty TIT2 clears "A" and lets TIT1 fill the
    // title; without TIT1 the title stays empty. TIT1 alone fills the title. A title of spaces
    // trims to empty, so TIT1 is used.
    const Case cases[] = {
        {Frame3("TIT2", Latin1("A")) + Frame3("TIT2", Latin1("B")), "B"},
        {Frame3("TIT2", Latin1("A")) + Frame3("TIT2", "\3B"s), "A"},
        {Frame3("TIT2", "\2B"s), ""},
        {Frame3("TIT2", Latin1("A")) + Frame3("TIT2", "") + Frame3("TIT1", Latin1("G")), "G"},
        {Frame3("TIT2", Latin1("A")) + Frame3("TIT2", ""), ""},
        {Frame3("TIT1", Latin1("G")), "G"},
        {Frame3("TIT2", Latin1("   ")) + Frame3("TIT1", Latin1("G")), "G"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(Tag(3, c.body) + Audio()).Title(), c.title);
    }
}

TEST(ID3v2Reader, FallbackFramesFillArtistAlbumAndYear) {
    // TOPE and TOAL stand in for the missing TPE1 and TALB, and TDRC gives the year as its first
    // four characters.
    TID3v2 tag = Read(Tag(3, Frame3("TOPE", Latin1("Orig")) + Frame3("TOAL", Latin1("OAlb")) +
                                 Frame3("TDRC", Latin1("2004-05-06"))) +
                      Audio());
    EXPECT_EQ(tag.Artist(), "Orig");
    EXPECT_EQ(tag.Album(), "OAlb");
    EXPECT_EQ(tag.Year(), "2004");

    // TYER wins over TDRC, and TPE1 over TOPE, even when the fallback frame comes first.
    tag = Read(Tag(3, Frame3("TDRC", Latin1("2004-05-06")) + Frame3("TYER", Latin1("1999")) +
                          Frame3("TPE1", Latin1("Band")) + Frame3("TOPE", Latin1("Orig"))) +
               Audio());
    EXPECT_EQ(tag.Year(), "1999");
    EXPECT_EQ(tag.Artist(), "Band");

    // A TDRC shorter than four characters is kept whole.
    EXPECT_EQ(Read(Tag(3, Frame3("TDRC", Latin1("98"))) + Audio()).Year(), "98");
}

TEST(ID3v2Reader, Version2UsesThreeLetterIds) {
    // Version 2 frames have three-letter ids. TRI fills both the TRIT and the TRFI slot, COM
    // carries the description d, and TIT does not replace the title taken from TT2.
    const std::string body = Frame2("TT2", Latin1("Song")) + Frame2("TP1", Latin1("Band")) +
                             Frame2("TRK", Latin1("3")) + Frame2("TOR", Latin1("1987")) +
                             Frame2("TRI", Latin1("X")) + Frame2("COM", "\0engd\0hi"s) +
                             Frame2("TIT", Latin1("ignored"));
    const TID3v2 tag = Read(Tag(2, body) + Audio());
    EXPECT_EQ(tag.MajorVersion(), 2);
    EXPECT_EQ(tag.Title(), "Song");
    EXPECT_EQ(tag.Artist(), "Band");
    EXPECT_EQ(tag.TrackNumber(), 3);
    EXPECT_EQ(tag.Year(), "1987");
    EXPECT_EQ(tag.FrameTRIT(), "X");
    EXPECT_EQ(tag.FrameTRFI(), "X");
    EXPECT_EQ(tag.Comment(), "hi");
}

TEST(ID3v2Reader, ReadingAFileWithoutTagAfterOneWithTagLeavesResetValues) {
    TempDir dir;
    TID3v2 tag;
    ASSERT_TRUE(tag.ReadFromFile(dir.Write("a.mp3", Tag(3, Frame3("TIT2", Latin1("Song"))))));
    ASSERT_EQ(tag.Title(), "Song");
    // A file with no tag still reads true, yet the earlier title does not survive it.
    ASSERT_TRUE(tag.ReadFromFile(dir.Write("b.mp3", Audio())));
    ExpectReset(tag);
}

// The decoding routines, on slot contents as the walk leaves them (500 bytes, zero-padded).
std::string Slot(std::string_view data) {
    // Pads to kSlotSize zero bytes, the form a slot has after the walk, so the decoders see the
    // same trailing zeros.
    std::string slot(data);
    slot.resize(id3v2::kSlotSize, '\0');
    return slot;
}

TEST(ID3v2Text, GetANSIDecodes8And16BitText) {
    struct Case {
        std::string data;
        std::string text;
    };
    // The first byte is the encoding. With 0 the text is 8-bit: outer spaces and control bytes are
    // trimmed, but an inner zero stays. With 1 it is 16-bit: an optional byte-order mark chooses
    // the byte order, low byte first when there is none.
    const Case cases[] = {
        {"\0  Rock  "s, "Rock"},
        {"\0A\0B"s, "A\0B"s},
        {"\0\x01Rock\x1f"s, "Rock"},
        {"\1\xff\xfe"
         "A\0B\0"s,
         "AB"},                        // byte-order mark FF FE dropped
        {"\1A\0B\0"s, "AB"},           // no mark: low byte first
        {"\1\xfe\xff\0A\0B"s, "AB"},   // big-endian mark: high byte first
        {"\1\xff\xfe\xff\0A\0"s, "A"}, // U+00FF left out
        {"\1\xfe\xff\0\xff\0A"s, "A"}, // U+00FF left out, big-endian
        {"\1\xff\xfe"
         "A\0\0\0B\0"s,
         "A"},                                          // stops at the first zero unit
        {"\1\xff\xfe\xe9\0\xac\x20"s, "\xe9\x80"},      // Latin-1 and the euro sign
        {"\1\xff\xfe\x00\x01\x3d\xd8\x00\xdc"s, "???"}, // no byte in the code page
        {"\1\xff\xfe"
         " \0A\0 \0"s,
         "A"}, // trimmed after decoding
        {"\1"s, ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(id3v2::GetANSI(Slot(c.data)), c.text) << testing::PrintToString(c.data);
    }
    // Without Slot there are no trailing zeros: a mark with nothing after it gives empty text.
    EXPECT_EQ(id3v2::GetANSI("\1\xfe\xff"s), "");
    EXPECT_EQ(id3v2::GetANSI("\1\xff\xfe"
                             "A\0B"s),
              "A"); // an odd last byte is left over
}

TEST(ID3v2Text, StrToInt32IsStrict) {
    struct Case {
        std::string text;
        bool ok;
        std::int32_t value;
    };
    // Leading spaces and a sign are accepted; trailing ones are not. "$", "x", "X", "0x" and "0X"
    // start hexadecimal, which is read as 32 bits and taken as signed ($FFFFFFFF is -1). It allows
    // leading zeros past eight digits but fails on a ninth significant digit and takes no sign.
    // Decimal text outside the int32 range fails, and the text ends at an embedded zero.
    const Case cases[] = {
        {"12", true, 12},
        {"007", true, 7},
        {"  12", true, 12},
        {"+5", true, 5},
        {"-1", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"$FF", true, 255},
        {"x1f", true, 31},
        {"X1F", true, 31},
        {"0x10", true, 16},
        {"0X0010", true, 16},
        {"$FFFFFFFF", true, -1},
        {"$000000010", true, 16},
        {"$100000000", false, 0},
        {"-0x10", false, 0},
        {"-$10", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"5a", false, 0},
        {"12 ", false, 0},
        {"1 2", false, 0},
        {"0xG", false, 0},
        {"12\0x"s, true, 12},
    };
    for (const Case& c : cases) {
        // The value is checked only when parsing succeeds, so nothing is assumed about what a
        // failure leaves in it.
        std::int32_t value = 0;
        EXPECT_EQ(id3v2::StrToInt32(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ID3v2Text, TrackNumberKeepsTheLow16BitsOfTheTextBeforeTheSlash) {
    struct Case {
        std::string text;
        std::uint16_t track;
    };
    // The text before the slash is parsed strictly and cut to 16 bits: 65537 gives 1, -1 gives
    // 65535, and 70000 gives 70000 - 65536 = 4464. An empty part, "5a" or "7 " fails and gives 0,
    // while TrackText keeps the whole text.
    const Case cases[] = {{"5/12", 5},          {"12", 12},      {"/5", 0},        {"5a", 0},
                          {"7 /12", 0},         {"", 0},         {"65537", 1},     {"-1", 65535},
                          {"$FFFFFFFF", 65535}, {"0x10/20", 16}, {"70000/x", 4464}};
    for (const Case& c : cases) {
        const TID3v2 tag = Read(Tag(3, Frame3("TRCK", Latin1(c.text))) + Audio());
        EXPECT_EQ(tag.TrackNumber(), c.track) << c.text;
        EXPECT_EQ(tag.TrackText(), c.text);
    }
}

TEST(ID3v2Text, GenreDropsEverythingUpToTheLastClosingParenthesis) {
    struct Case {
        std::string text;
        std::string genre;
    };
    // "Rock (live)" gives empty text, since nothing follows its last ")". "17" has no parentheses
    // and stays as it is.
    const Case cases[] = {{"(17)Rock", "Rock"},     {"(17)", ""},        {"17", "17"},
                          {"(17)(18)Jazz", "Jazz"}, {"Rock (live)", ""}, {"Rock", "Rock"}};
    for (const Case& c : cases) {
        EXPECT_EQ(id3v2::ExtractGenre(Slot(Latin1(c.text))), c.genre) << c.text;
    }
}

TEST(ID3v2Text, ExtractTextSkipsLanguageAndDescription) {
    struct Case {
        std::string data;
        bool withLanguage;
        std::string text;
    };
    // With a language, the three bytes after the encoding byte are skipped. Then the description
    // is dropped up to its terminator, one zero byte for encoding 0 or two for encoding 1, and the
    // rest is decoded under that encoding byte.
    const Case cases[] = {
        {"\0engd\0hello"s, true, "hello"},
        {"\0eng\0hello"s, true, "hello"},
        {"\0enghello"s, true, ""}, // no terminator: nothing removed, zero padding follows
        {"\1eng\xff\xfe\0\0\xff\xfeh\0i\0"s, true, "hi"},
        // A one-character 16-bit description: its high byte and the terminator's first byte
        // are taken as the terminator, so the text is decoded one byte out of step.
        {"\1eng\xff\xfe"
         "d\0\0\0\xff\xfeh\0i\0"s,
         true, "???"},
        {"\0desc\0http://x.example"s, false, "http://x.example"},
        {"\1\xff\xfe\0\0\xfe\xff\0h\0i"s, false, "hi"}, // big-endian text after the description
    };
    for (const Case& c : cases) {
        EXPECT_EQ(id3v2::ExtractText(Slot(c.data), c.withLanguage), c.text)
            << testing::PrintToString(c.data);
    }
    // Empty input, and input that ends inside the language field, give empty text.
    EXPECT_EQ(id3v2::ExtractText("", true), "");
    EXPECT_EQ(id3v2::ExtractText("\0e"s, true), "");
}

TEST(ID3v2Text, Swap32ReversesTheBytes) {
    // The most significant byte becomes the least significant, and the reverse.
    EXPECT_EQ(id3v2::Swap32(0x11223344u), 0x44332211u);
    EXPECT_EQ(id3v2::Swap32(0x00000100u), 0x00010000u);
}

} // namespace
} // namespace mirelvo
