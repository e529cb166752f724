// SPDX-License-Identifier: MIT
// `mirelvo-cli info` run as a program on files tagged by independent taggers.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/JsonLines.h"
#include "support/TestFiles.h"

namespace mirelvo {
namespace {

using Json = nlohmann::ordered_json;
using test::CliResult;
using test::HaveProgram;
using test::JsonLines;
using test::Run;
using test::RunCli;
using test::ShellQuote;
using test::TempDir;

// MPEG audio frame headers, each followed by non-zero bytes (id3lib cuts trailing zeros, and
// eyeD3 tags only what looks like MPEG audio).
std::string AudioBody() {
    // Ten frames, each 4 header bytes plus 413 filler bytes, make 4170 bytes. Every header
    // therefore starts 417 bytes after the one before it.
    std::string body;
    for (int frame = 0; frame < 10; ++frame) {
        body += "\xFF\xFB\x90\x64";
        body += std::string(413, '\x55');
    }
    return body;
}

// Writes audio to `name` in `dir` and runs the tagger command line (the file's quoted path
// appended) on it.
std::string TaggedFile(const TempDir& dir, std::string_view name, const std::string& tagger) {
    const std::string path = dir.Write(name, AudioBody());
    // The tagger runs in the C.UTF-8 locale and its standard output is thrown away. A failing
    // command only records a test failure; the path is returned either way, so later checks report
    // what the file lacks.
    const std::string command = "LC_ALL=C.UTF-8 " + tagger + " " + ShellQuote(path) + " >/dev/null";
    EXPECT_TRUE(Run(command)) << command;
    return path;
}

// With ordered_json, items() yields keys in the order they were parsed from the output line.
// Comparing these vectors therefore checks the order in which the program writes them.
std::vector<std::string> Keys(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

const std::vector<std::string> kID3v1Keys = {"ok",     "tag_found",    "version", "title",
                                             "artist", "album",        "year",    "comment",
                                             "track",  "genre_number", "genre"};
const std::vector<std::string> kID3v2Keys = {
    "ok",       "tag_found",  "major_version", "tag_size", "title", "artist",
    "album",    "track",      "track_text",    "year",     "genre", "comment",
    "composer", "encoded_by", "copyright",     "language", "url",   "frames"};
const std::vector<std::string> kFrameKeys = {"TRIT", "TINT", "TEXT", "TEST", "TIDM", "TCAR", "TVIN",
                                             "TMXI", "TMXF", "TRFI", "TRFF", "TCAD", "TSUC", "TGRA",
                                             "TVOC", "TTPE", "TPIN", "TPFI", "TPMI"};
// Top-level keys in contract order; objects of later readers may be missing.
const std::vector<std::string> kTopKeys = {"path", "id3v1", "id3v2", "mpeg", "lookup"};

// The top-level keys must be a subsequence of kTopKeys in that order: a reader's object may be
// absent but never moved. id3v1 and id3v2 must both be there, and their keys and the frame keys
// must match the lists exactly, order included. The ASSERT leaves only this helper, not the
// calling test.
void ExpectContractKeys(const Json& line) {
    std::vector<std::string> expectedTop;
    for (const std::string& key : kTopKeys) {
        if (line.contains(key)) {
            expectedTop.push_back(key);
        }
    }
    EXPECT_EQ(Keys(line), expectedTop);
    ASSERT_TRUE(line.contains("id3v1") && line.contains("id3v2"));
    EXPECT_EQ(Keys(line["id3v1"]), kID3v1Keys);
    EXPECT_EQ(Keys(line["id3v2"]), kID3v2Keys);
    EXPECT_EQ(Keys(line["id3v2"]["frames"]), kFrameKeys);
}

TEST(CliInfo, JsonLinesCarryTheReadersFieldsInOrder) {
    if (!HaveProgram("id3v2") || !HaveProgram("eyeD3")) {
        GTEST_SKIP() << "id3v2 (id3lib) or eyeD3 is not installed";
    }
    TempDir dir;
    // id3lib writes an ID3v1.1 and an ID3v2.3 tag in 8-bit text.
    const std::string both =
        TaggedFile(dir, "both.mp3", "id3v2 -t Song -a Band -A Disc -y 2004 -T 5/12 -g 17");
    // 16-bit text: JSON carries the characters back from the code page, and "?" for one
    // that it cannot hold.
    const std::string utf16 = TaggedFile(
        dir, "utf16.mp3", "eyeD3 --no-config --to-v2.3 --encoding utf16 -t 'Café € ☃' -a Zoë");
    const std::string missing = dir.File("missing.mp3");

    // The missing file sits between the two tagged ones. The run must still exit 0 and print one
    // line per argument, in argument order.
    const CliResult result = RunCli("info --json " + ShellQuote(both) + " " + ShellQuote(missing) +
                                    " " + ShellQuote(utf16));
    EXPECT_EQ(result.status, 0);
    const std::vector<Json> lines = JsonLines(result.out);
    ASSERT_EQ(lines.size(), 3U) << result.out;
    for (const Json& line : lines) {
        ExpectContractKeys(line);
    }

    const Json& first = lines[0];
    EXPECT_EQ(first["path"], both);
    const Json& v1 = first["id3v1"];
    EXPECT_EQ(v1["ok"], true);
    EXPECT_EQ(v1["tag_found"], true);
    EXPECT_EQ(v1["version"], 2);
    EXPECT_EQ(v1["title"], "Song");
    EXPECT_EQ(v1["year"], "2004");
    // The ID3v1 track 5 comes from the tagger's -T 5/12, and genre number 17 from -g 17 must come
    // back named Rock.
    EXPECT_EQ(v1["track"], 5);
    EXPECT_EQ(v1["genre_number"], 17);
    EXPECT_EQ(v1["genre"], "Rock");
    const Json& v2 = first["id3v2"];
    EXPECT_EQ(v2["ok"], true);
    EXPECT_EQ(v2["tag_found"], true);
    EXPECT_EQ(v2["major_version"], 3);
    EXPECT_TRUE(v2["tag_size"].is_number_integer());
    // The bytes at offset tag_size must be the first frame header. So tag_size counts the whole
    // ID3v2 tag, and the audio begins right after it.
    EXPECT_EQ(test::ReadAll(both).substr(v2["tag_size"].get<std::size_t>(), 2), "\xFF\xFB");
    EXPECT_EQ(v2["title"], "Song");
    EXPECT_EQ(v2["artist"], "Band");
    // track is the number before the slash, while track_text keeps the tag's text 5/12 unchanged.
    EXPECT_EQ(v2["track"], 5);
    EXPECT_EQ(v2["track_text"], "5/12");
    EXPECT_EQ(v2["year"], "2004");
    EXPECT_EQ(v2["genre"], ""); // id3lib writes "(17)"

    const Json& gone = lines[1];
    EXPECT_EQ(gone["path"], missing);
    // A file that cannot be opened still gets a full line: both tag readers report ok and
    // tag_found as false, and an mpeg object, when present, reports ok as false.
    EXPECT_EQ(gone["id3v1"]["ok"], false);
    EXPECT_EQ(gone["id3v1"]["tag_found"], false);
    EXPECT_EQ(gone["id3v2"]["ok"], false);
    EXPECT_EQ(gone["id3v2"]["tag_found"], false);
    if (gone.contains("mpeg")) {
        EXPECT_EQ(gone["mpeg"]["ok"], false);
    }

    const Json& third = lines[2];
    EXPECT_EQ(third["id3v1"]["tag_found"], false);
    EXPECT_EQ(third["id3v2"]["title"], "Café € ?");
    EXPECT_EQ(third["id3v2"]["artist"], "Zoë");
}

TEST(CliInfo, UsageErrorsExitWithStatus2) {
    TempDir dir;
    // The file exists, so each status 2 comes from the arguments alone: no arguments, info without
    // a file, an unknown option, and an unknown command. Standard error is discarded.
    const std::string file = ShellQuote(dir.Write("a.mp3", AudioBody()));
    for (const std::string& arguments :
         {std::string(), std::string("info"), "info --no-such-option " + file,
          "no-such-command " + file}) {
        EXPECT_EQ(RunCli(arguments + " 2>/dev/null").status, 2) << "arguments: " << arguments;
    }
}

TEST(CliInfo, ReadableOutputEscapesControlCharactersOfTags) {
    if (!HaveProgram("id3v2")) {
        GTEST_SKIP() << "id3v2 (id3lib) is not installed";
    }
    TempDir dir;
    // Inside the text: control bytes at either end are trimmed away by the reader.
    const std::string path =
        TaggedFile(dir, "escape.mp3", "id3v2 -2 -t " + ShellQuote("Red\x1b[2J Song") + " -a Band");

    const CliResult readable = RunCli("info " + ShellQuote(path));
    EXPECT_EQ(readable.status, 0);
    // The readable form must show the escape byte as the four characters \x1b, and no raw ESC byte
    // may reach the output.
    EXPECT_EQ(readable.out.find('\x1b'), std::string::npos) << readable.out;
    EXPECT_NE(readable.out.find("Title: Red\\x1b[2J Song\n"), std::string::npos) << readable.out;

    // The JSON text must not carry a raw ESC either. Yet parsing it gives back the title with the
    // ESC byte inside, so the escaping lives only in the encoding.
    const CliResult json = RunCli("info --json " + ShellQuote(path));
    EXPECT_EQ(json.out.find('\x1b'), std::string::npos) << json.out;
    const std::vector<Json> lines = JsonLines(json.out);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0]["id3v2"]["title"], "Red\x1b[2J Song");
}

} // namespace
} // namespace mirelvo
