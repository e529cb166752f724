// SPDX-License-Identifier: MIT
// ID3v1 and ID3v2 readers on tags written at test time by independent taggers.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "readers/ID3v1.h"
#include "readers/ID3v2.h"
#include "support/TestFiles.h"

namespace mirelvo {
namespace {

using test::HaveProgram;
using test::ReadAll;
using test::Run;
using test::ShellQuote;
using test::TempDir;

// The audio the taggers get: MPEG-1 Layer III frame headers (128 kbit/s, 44.1 kHz), each
// followed by non-zero bytes. eyeD3 tags only what looks like MPEG audio, and id3lib cuts
// trailing zero bytes off a file.
constexpr std::string_view kFrameHeader = "\xFF\xFB\x90\x64";

std::string AudioBody() {
    std::string body;
    for (int frame = 0; frame < 10; ++frame) {
        body += kFrameHeader;
        body += std::string(413, '\x55');
    }
    return body;
}

enum class Tagger { Id3lib, EyeD3, Mid3v2, Mutagen };

// Writes an ID3v2 tag through mutagen's API, where each frame chooses its own encoding.
// Arguments: VERSION (3 or 4), then ID:ENCODING:TEXT or COMM:ENCODING:LANGUAGE:DESCRIPTION:TEXT
// per frame, then the file. The frames are written as given (no conversion of genres).
constexpr std::string_view kMutagenScript = R"(
import sys
from mutagen.id3 import ID3, Frames, COMM
version, items, path = int(sys.argv[1]), sys.argv[2:-1], sys.argv[-1]
tag = ID3()
for item in items:
    fid, enc, rest = item.split(':', 2)
    if fid == 'COMM':
        lang, desc, text = rest.split(':', 2)
        tag.add(COMM(encoding=int(enc), lang=lang, desc=desc, text=text))
    else:
        tag.add(Frames[fid](encoding=int(enc), text=rest))
tag.save(path, v2_version=version)
)";

// The program whose presence tells whether the tagger is installed.
std::string ProgramOf(Tagger tagger) {
    switch (tagger) {
    case Tagger::Id3lib:
        return "id3v2";
    case Tagger::EyeD3:
        return "eyeD3";
    case Tagger::Mid3v2:
    case Tagger::Mutagen:
        return "mid3v2";
    }
    return {};
}

// The command line that runs the tagger with `arguments` on `path`. Mutagen runs under the
// system's Python, where Debian installs it.
std::string TagCommand(Tagger tagger, const std::vector<std::string>& arguments,
                       const std::string& path) {
    std::string command = "LC_ALL=C.UTF-8 ";
    switch (tagger) {
    case Tagger::Id3lib:
        command += "id3v2";
        break;
    case Tagger::EyeD3:
        command += "eyeD3 --no-config --no-color";
        break;
    case Tagger::Mid3v2:
        command += "mid3v2";
        break;
    case Tagger::Mutagen:
        command += "/usr/bin/python3 -c " + ShellQuote(kMutagenScript);
        break;
    }
    for (const std::string& argument : arguments) {
        command += " " + ShellQuote(argument);
    }
    return command + " " + ShellQuote(path) + " >/dev/null";
}

// A file of audio in `dir`, tagged by the tagger; empty when the tagger failed.
std::string TaggedFile(const TempDir& dir, Tagger tagger,
                       const std::vector<std::string>& arguments) {
    const std::string path = dir.Write("song.mp3", AudioBody());
    const std::string command = TagCommand(tagger, arguments, path);
    if (!Run(command)) {
        ADD_FAILURE() << "the tagger failed: " << command;
        return {};
    }
    return path;
}

std::string Repeat(std::string_view text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i) {
        repeated += text;
    }
    return repeated;
}

const std::string kComment30 = "Thirty characters of comment!!";

// ID3v1 ---------------------------------------------------------------------------------------

struct ID3v1Case {
    std::string name;
    Tagger tagger;
    std::vector<std::string> arguments;
    std::uint8_t version = 1;
    std::string title{}, artist{}, album{}, year{}, comment{};
    std::uint8_t track = 0;
    std::uint8_t genreNumber = 255;
    std::string genre{};
};

const std::vector<ID3v1Case> kID3v1Cases = {
    // No track number: bytes 125 and 126 carry the last two comment characters.
    {.name = "Id3libVersion10",
     .tagger = Tagger::Id3lib,
     .arguments = {"-1", "-t", "Song", "-a", "Band", "-A", "Disc", "-y", "2004", "-c", kComment30,
                   "-g", "17"},
     .version = 1,
     .title = "Song",
     .artist = "Band",
     .album = "Disc",
     .year = "2004",
     .comment = kComment30,
     .genreNumber = 17,
     .genre = "Rock"},
    // A track number cuts the comment to 28 characters; no genre given leaves 255, no name.
    {.name = "Id3libVersion11",
     .tagger = Tagger::Id3lib,
     .arguments = {"-1", "-t", "Café", "-T", "5", "-c", kComment30},
     .version = 2,
     .title = "Caf\xE9",
     .comment = kComment30.substr(0, 28),
     .track = 5},
    {.name = "EyeD3Version11",
     .tagger = Tagger::EyeD3,
     .arguments = {"--v1", "-t", "Song", "-a", "Band", "-A", "Disc", "-Y", "2004", "-n", "7", "-G",
                   "Hard Rock"},
     .version = 2,
     .title = "Song",
     .artist = "Band",
     .album = "Disc",
     .year = "2004",
     .track = 7,
     .genreNumber = 79,
     .genre = "Hard Rock"},
};

// Test names show the case's name rather than its bytes.
void PrintTo(const ID3v1Case& c, std::ostream* out) {
    *out << c.name;
}

class ID3v1FromTagger : public ::testing::TestWithParam<ID3v1Case> {};

TEST_P(ID3v1FromTagger, ReaderFindsWhatTheTaggerWrote) {
    const ID3v1Case& c = GetParam();
    if (!HaveProgram(ProgramOf(c.tagger))) {
        GTEST_SKIP() << ProgramOf(c.tagger) << " is not installed";
    }
    TempDir dir;
    const std::string path = TaggedFile(dir, c.tagger, c.arguments);
    ASSERT_FALSE(path.empty());

    TID3v1 tag;
    ASSERT_TRUE(tag.ReadFromFile(path));
    EXPECT_TRUE(tag.TagFound());
    EXPECT_EQ(tag.TagVersion(), c.version);
    EXPECT_EQ(tag.Title(), c.title);
    EXPECT_EQ(tag.Artist(), c.artist);
    EXPECT_EQ(tag.Album(), c.album);
    EXPECT_EQ(tag.Year(), c.year);
    EXPECT_EQ(tag.Comment(), c.comment);
    EXPECT_EQ(tag.TrackNumber(), c.track);
    EXPECT_EQ(tag.GenreNumber(), c.genreNumber);
    EXPECT_EQ(tag.Genre(), c.genre);
}

INSTANTIATE_TEST_SUITE_P(Taggers, ID3v1FromTagger, ::testing::ValuesIn(kID3v1Cases),
                         [](const auto& info) { return info.param.name; });

// ID3v2 ---------------------------------------------------------------------------------------

struct ID3v2Case {
    std::string name;
    Tagger tagger;
    std::vector<std::string> arguments;
    std::uint8_t majorVersion = 3;
    std::string title{}, artist{}, album{};
    std::uint16_t track = 0;
    std::string trackText{}, year{}, genre{}, comment{};
};

const std::string kLongLatin1Title(200, 'T');

const std::vector<ID3v2Case> kID3v2Cases = {
    // id3lib writes 8-bit text; a genre number alone is written "(17)", which leaves nothing
    // once everything up to the last ")" is removed.
    {.name = "Id3libVersion23Latin1",
     .tagger = Tagger::Id3lib,
     .arguments = {"-2", "-t", "Café", "-a", "Band", "-A", "Disc", "-y", "2004", "-c", "d:note:eng",
                   "-g", "17", "-T", "5/12"},
     .title = "Caf\xE9",
     .artist = "Band",
     .album = "Disc",
     .track = 5,
     .trackText = "5/12",
     .year = "2004",
     .comment = "note"},
    {.name = "Id3libGenreNumberAndName",
     .tagger = Tagger::Id3lib,
     .arguments = {"-2", "-t", "Song", "--TCON", "(17)Rock"},
     .title = "Song",
     .genre = "Rock"},
    // 16-bit text with the mark FF FE: "é" and "€" have their Windows-1252 bytes, a snowman
    // has none and becomes "?", and a character beyond 16 bits (two surrogates) becomes "??".
    {.name = "EyeD3Version23Utf16",
     .tagger = Tagger::EyeD3,
     .arguments = {"--to-v2.3", "--encoding", "utf16", "-t", "Café € ☃ 🎵", "-a", "Band", "-A",
                   "Disc", "--recording-date", "2004", "-c", "hello", "-G", "Rock", "-n", "5", "-N",
                   "12"},
     .title = "Caf\xE9 \x80 ? ??",
     .artist = "Band",
     .album = "Disc",
     .track = 5,
     .trackText = "05/12",
     .year = "2004",
     .genre = "Rock",
     .comment = "hello"},
    // The two zero bytes found first are the high byte of "d" and the first terminator byte,
    // so the comment is decoded one byte out of step.
    {.name = "EyeD3Utf16CommentWithDescription",
     .tagger = Tagger::EyeD3,
     .arguments = {"--to-v2.3", "--encoding", "utf16", "--add-comment", "hi:d:eng"},
     .comment = "???"},
    // Only the first 500 bytes of the 601-byte title are kept (the encoding byte and 499
    // letters); the frame after it is still found.
    {.name = "MutagenVersion23FrameOver500Bytes",
     .tagger = Tagger::Mutagen,
     .arguments = {"3", "TIT2:0:" + std::string(600, 'T'), "TPE1:0:Band", "TCON:0:(17)Rock",
                   "COMM:1:eng::hi"},
     .title = std::string(499, 'T'),
     .artist = "Band",
     .genre = "Rock",
     .comment = "hi"},
    // mid3v2 writes every text in UTF-8 (encoding 3), which is not kept: all texts stay empty.
    {.name = "Mid3v2Version24Utf8",
     .tagger = Tagger::Mid3v2,
     .arguments = {"-t", "Song", "-a", "Band", "-A", "Disc", "-T", "5/12", "-y", "2004", "-g",
                   "Rock", "-c", "d:note:eng"},
     .majorVersion = 4},
    // eyeD3 writes UTF-8 texts but an 8-bit date, which gives the year.
    {.name = "EyeD3Version24Utf8",
     .tagger = Tagger::EyeD3,
     .arguments = {"--to-v2.4", "-t", "Song", "-a", "Band", "--recording-date", "2004-05-06"},
     .majorVersion = 4,
     .year = "2004"},
    // Frames of 128 bytes or more have syncsafe sizes in version 2.4.
    {.name = "EyeD3Version24Latin1LongTitle",
     .tagger = Tagger::EyeD3,
     .arguments = {"--to-v2.4", "--encoding", "latin1", "-t", kLongLatin1Title, "-a", "Band"},
     .majorVersion = 4,
     .title = kLongLatin1Title,
     .artist = "Band"},
    // A 603-byte 16-bit title: 500 bytes kept are the encoding byte, the mark and 248 units
    // and a half; the frame after it is still found.
    {.name = "MutagenVersion24Utf16LongTitle",
     .tagger = Tagger::Mutagen,
     .arguments = {"4", "TIT2:1:" + Repeat("é", 300), "TPE1:0:Band"},
     .majorVersion = 4,
     .title = std::string(248, '\xE9'),
     .artist = "Band"},
    // Frames that are not kept leave their fields to the fallback frames.
    {.name = "MutagenVersion24Fallbacks",
     .tagger = Tagger::Mutagen,
     .arguments = {"4", "TIT2:3:Song", "TIT1:0:Group", "TPE1:2:Band", "TOPE:1:Original",
                   "TALB:0:Disc", "TDRC:0:2004-05-06", "COMM:0:eng:d:note",
                   "COMM:3:eng:x:not kept"},
     .majorVersion = 4,
     .title = "Group",
     .artist = "Original",
     .album = "Disc",
     .year = "2004",
     .comment = "note"},
};

void PrintTo(const ID3v2Case& c, std::ostream* out) {
    *out << c.name;
}

class ID3v2FromTagger : public ::testing::TestWithParam<ID3v2Case> {};

TEST_P(ID3v2FromTagger, ReaderFindsWhatTheTaggerWrote) {
    const ID3v2Case& c = GetParam();
    if (!HaveProgram(ProgramOf(c.tagger))) {
        GTEST_SKIP() << ProgramOf(c.tagger) << " is not installed";
    }
    TempDir dir;
    const std::string path = TaggedFile(dir, c.tagger, c.arguments);
    ASSERT_FALSE(path.empty());

    TID3v2 tag;
    ASSERT_TRUE(tag.ReadFromFile(path));
    EXPECT_TRUE(tag.TagFound());
    EXPECT_EQ(tag.MajorVersion(), c.majorVersion);
    ASSERT_GT(tag.TagSize(), 10);
    EXPECT_EQ(ReadAll(path).substr(static_cast<std::size_t>(tag.TagSize()), kFrameHeader.size()),
              kFrameHeader)
        << "the tag size ends where the tagger put the audio";
    EXPECT_EQ(tag.Title(), c.title);
    EXPECT_EQ(tag.Artist(), c.artist);
    EXPECT_EQ(tag.Album(), c.album);
    EXPECT_EQ(tag.TrackNumber(), c.track);
    EXPECT_EQ(tag.TrackText(), c.trackText);
    EXPECT_EQ(tag.Year(), c.year);
    EXPECT_EQ(tag.Genre(), c.genre);
    EXPECT_EQ(tag.Comment(), c.comment);
}

INSTANTIATE_TEST_SUITE_P(Taggers, ID3v2FromTagger, ::testing::ValuesIn(kID3v2Cases),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace mirelvo
