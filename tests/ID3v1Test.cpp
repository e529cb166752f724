// SPDX-License-Identifier: MIT
// ID3v1 reader: tag detection, version rule, text rule, genre names, failures and reuse.
#include "readers/ID3v1.h"

#include <gtest/gtest.h>

#include "support/TestFiles.h"

namespace mirelvo {
namespace {

using test::Bytes;
using test::Fill;
using test::TempDir;

// A 30-byte field: the text, then `pad` up to the width.
std::string Field(std::string_view text, std::size_t width = 30, char pad = '\0') {
    // A string_view has no terminator, so it is copied into a std::string before resizing.
    std::string field(text);
    // Pads with `pad` up to `width`; text longer than `width` would be cut down to it.
    field.resize(width, pad);
    return field;
}

// A 128-byte tag block, field by field.
struct Block {
    // The fields are 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes, so a field that changes width
    // shifts every later offset and the marker.
    std::string marker = "TAG";
    std::string title = Field("Song");
    std::string artist = Field("Band");
    std::string album = Field("Album");
    std::string year = "2004";
    std::string comment = Field("Nice");
    int genre = 17;

    std::string Bytes() const {
        // The cast keeps only the low byte of `genre`, so any value from 0 to 255 becomes the
        // single last byte.
        return marker + title + artist + album + year + comment + static_cast<char>(genre);
    }
};

// Filler placed before a tag; 'U' is 0x55, so these bytes never form the marker "TAG".
std::string Audio(std::size_t size = 1000) {
    return Fill(size, 'U');
}

TEST(ID3v1Reader, ReadsEveryFieldOfAVersion11Tag) {
    TempDir dir;
    Block block;
    // 28 bytes of text, then a zero byte and track 5 at block bytes 125 and 126, which makes this
    // a version 2 tag.
    block.comment = Field("Nice", 28) + Bytes({0x00, 0x05});
    const std::string path = dir.Write("a.mp3", Audio() + block.Bytes());

    TID3v1 tag;
    ASSERT_TRUE(tag.ReadFromFile(path));
    EXPECT_TRUE(tag.TagFound());
    EXPECT_EQ(tag.TagVersion(), 2);
    EXPECT_EQ(tag.Title(), "Song");
    EXPECT_EQ(tag.Artist(), "Band");
    EXPECT_EQ(tag.Album(), "Album");
    EXPECT_EQ(tag.Year(), "2004");
    EXPECT_EQ(tag.Comment(), "Nice");
    EXPECT_EQ(tag.TrackNumber(), 5);
    EXPECT_EQ(tag.GenreNumber(), 17);
    EXPECT_EQ(tag.Genre(), "Rock");
}

TEST(ID3v1Reader, FileOfExactly128BytesIsTheTag) {
    TempDir dir;
    TID3v1 tag;
    // With nothing before it, the tag starts at offset 0 and is the whole file.
    EXPECT_TRUE(tag.ReadFromFile(dir.Write("a.mp3", Block().Bytes())));
    EXPECT_TRUE(tag.TagFound());
    EXPECT_EQ(tag.Title(), "Song");
}

// Failures leave the reset values: version 1, genre 255 with no name.
void ExpectReset(const TID3v1& tag) {
    EXPECT_FALSE(tag.TagFound());
    EXPECT_EQ(tag.TagVersion(), 1);
    EXPECT_EQ(tag.Title(), "");
    EXPECT_EQ(tag.Artist(), "");
    EXPECT_EQ(tag.Album(), "");
    EXPECT_EQ(tag.Year(), "");
    EXPECT_EQ(tag.Comment(), "");
    EXPECT_EQ(tag.TrackNumber(), 0);
    EXPECT_EQ(tag.GenreNumber(), 255);
    EXPECT_EQ(tag.Genre(), "");
}

TEST(ID3v1Reader, UnreadableFilesGiveFalseAndResetValues) {
    TempDir dir;
    const std::string tagged = dir.Write("tagged.mp3", Audio() + Block().Bytes());
    const std::string cases[] = {
        dir.Write("short.mp3", Block().Bytes().substr(1)), // 127 bytes
        dir.Write("empty.mp3", ""),
        dir.File("missing.mp3"),
        "",
        dir.Path().string(), // a folder
    };
    TID3v1 tag;
    // A fresh object already holds the reset values before any read.
    ExpectReset(tag);
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        // A good read before each failing one shows that failure clears the earlier values, not
        // just leaves them.
        ASSERT_TRUE(tag.ReadFromFile(tagged));
        EXPECT_FALSE(tag.ReadFromFile(path));
        ExpectReset(tag);
    }
}

TEST(ID3v1Reader, FilesOf2GiBOrMoreAreUnreadable) {
    TempDir dir;
    TID3v1 tag;
    // 0x7FFFFFFF bytes with the block as the sparse tail, so the tag still ends the file; one byte
    // more, at 0x80000000, is refused.
    EXPECT_TRUE(tag.ReadFromFile(dir.WriteSparse("below.mp3", 0x7FFFFFFF, "", Block().Bytes())));
    EXPECT_TRUE(tag.TagFound());
    EXPECT_FALSE(tag.ReadFromFile(dir.WriteSparse("at.mp3", 0x80000000, "", Block().Bytes())));
    ExpectReset(tag);
}

TEST(ID3v1Reader, MarkerMustBeUpperCaseTagAtTheStartOfTheLast128Bytes) {
    TempDir dir;
    Block lower;
    lower.marker = "tag";
    const std::string cases[] = {
        Audio() + lower.Bytes(),
        Audio() + Block().Bytes() + "x", // the tag one byte too early
        Audio(),
    };
    TID3v1 tag;
    for (const std::string& bytes : cases) {
        // Loading a tagged file first makes the reset after the next read observable.
        ASSERT_TRUE(tag.ReadFromFile(dir.Write("a.mp3", Audio() + Block().Bytes())));
        // These reads return true, because the file is readable, even though no tag is found.
        EXPECT_TRUE(tag.ReadFromFile(dir.Write("a.mp3", bytes)));
        ExpectReset(tag);
    }
}

TEST(ID3v1Reader, TextRuleDropsTrailingBlanksAndControlsOnly) {
    struct Case {
        std::string field;
        std::string title;
    };
    const Case cases[] = {
        {Field("Song"), "Song"},
        {Field("Song", 30, ' '), "Song"},
        {Field("", 30, ' '), ""},
        {Field(""), ""},
        {Field(std::string("ab\0cd", 5)), std::string("ab\0cd", 5)},
        {Field("  Song", 30, ' '), "  Song"},
        {Field("A\tB\x01\x1f\n"), "A\tB"},
        {Field("\xe9t\xe9\x80\xff"), "\xe9t\xe9\x80\xff"}, // every byte value above 0x20 kept
        {std::string(30, 'x'), std::string(30, 'x')},
    };
    TempDir dir;
    TID3v1 tag;
    // Each block is written alone, so the 128-byte file is the tag.
    for (const Case& c : cases) {
        Block block;
        block.title = c.field;
        // The cases show trailing blanks and bytes below 0x20 dropped from the end only:
        // "A\tB\x01\x1f\n" gives "A\tB", while leading spaces and an inner NUL stay.
        ASSERT_TRUE(tag.ReadFromFile(dir.Write("a.mp3", block.Bytes())));
        EXPECT_EQ(tag.Title(), c.title) << testing::PrintToString(c.field);
    }
}

TEST(ID3v1Reader, VersionRuleDecidesCommentAndTrack) {
    struct Case {
        int separator;
        int track;
        int version;
        int trackNumber;
        std::string comment;
    };
    // Comment bytes 28 and 29 are block bytes 97 + 28 = 125 and 126, the two bytes the version
    // rule reads.
    const std::string start = Field("Nice", 28);
    const Case cases[] = {
        {0x00, 0x05, 2, 5, "Nice"},         {0x20, 0x00, 2, 0, "Nice"},
        {0x00, 0x20, 2, 32, "Nice"},        {0x20, 0x07, 2, 7, "Nice"},
        {0x00, 0x00, 1, 0, "Nice"},         {0x20, 0x20, 1, 0, "Nice"},
        {0x41, 0x00, 1, 0, start + "A"},    {0x41, 0x42, 1, 0, start + "AB"},
        {0xFF, 0x00, 1, 0, start + "\xff"},
    };
    TempDir dir;
    TID3v1 tag;
    // In these cases version 2 comes when the separator is 0x00 or 0x20 and the track byte differs
    // from it; 0x20 then 0x00 gives version 2 with track 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.separator << " " << c.track);
        Block block;
        block.comment = start + Bytes({c.separator, c.track});
        ASSERT_TRUE(tag.ReadFromFile(dir.Write("a.mp3", block.Bytes())));
        EXPECT_EQ(tag.TagVersion(), c.version);
        EXPECT_EQ(tag.TrackNumber(), c.trackNumber);
        // In version 1 all 30 bytes are comment text under the text rule, so 0x41, 0x00 yields
        // start plus "A".
        EXPECT_EQ(tag.Comment(), c.comment);
    }
}

TEST(ID3v1Reader, GenreNameComesFromTheNumberWithoutRangeCheckOfTheTag) {
    struct Case {
        int number;
        std::string name;
    };
    const Case cases[] = {{0, "Blues"},      {12, "Other"}, {62, "Pop/Funk"}, {79, "Hard Rock"},
                          {147, "Synthpop"}, {148, ""},     {255, ""}};
    TempDir dir;
    TID3v1 tag;
    for (const Case& c : cases) {
        Block block;
        // Numbers 148 and 255 are stored and reported unchanged even though the table has no name
        // for them.
        block.genre = c.number;
        ASSERT_TRUE(tag.ReadFromFile(dir.Write("a.mp3", block.Bytes())));
        EXPECT_EQ(tag.GenreNumber(), c.number);
        // The table holds 148 names, indexes 0 to 147; any number past it yields an empty name.
        EXPECT_EQ(tag.Genre(), c.name);
    }
}

TEST(ID3v1Reader, GenreTableKeepsTheFormatsSpellings) {
    // The exact strings are checked, so changing any spelling in the table breaks this test.
    ASSERT_EQ(GenreNames.size(), 148u);
    EXPECT_EQ(GenreNames[67], "Psychadelic");
    EXPECT_EQ(GenreNames[85], "Bebob");
    EXPECT_EQ(GenreNames[92], "Progessive Rock");
    EXPECT_EQ(GenreNames[123], "A capella");
    EXPECT_EQ(GenreNames[133], "Negerpunk");
    EXPECT_EQ(GenreNames[144], "Trash Metal");
}

TEST(ID3v1Reader, ReadingAFileWithoutTagAfterOneWithTagLeavesResetValues) {
    TempDir dir;
    TID3v1 tag;
    ASSERT_TRUE(tag.ReadFromFile(dir.Write("with.mp3", Audio() + Block().Bytes())));
    ASSERT_TRUE(tag.TagFound());
    // The file is readable, so the read returns true, yet no value survives from the tagged file.
    ASSERT_TRUE(tag.ReadFromFile(dir.Write("without.mp3", Audio(500))));
    ExpectReset(tag);
}

TEST(ID3v1Reader, GetTagVersionLooksOnlyAtBytes125And126) {
    // Braces value-initialise the block to all zeros, so bytes 125 and 126 are both zero.
    id3v1::TagBlock block{};
    EXPECT_EQ(id3v1::GetTagVersion(block), 1);
    // Byte 125 stays zero while byte 126 becomes 3, so the two bytes differ and the version
    // becomes 2.
    block[126] = 3;
    EXPECT_EQ(id3v1::GetTagVersion(block), 2);
    // Both bytes equal 0x20 again, which falls back to version 1, matching the file-based cases.
    block.fill(0x20);
    EXPECT_EQ(id3v1::GetTagVersion(block), 1);
}

} // namespace
} // namespace mirelvo
