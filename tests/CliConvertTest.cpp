// SPDX-License-Identifier: MIT
// `mirelvo-cli convert` end to end: real folders in a temp directory, MP3s that lame encoded,
// tags written by the tests' own writers.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/AudioFiles.h"
#include "support/JsonLines.h"
#include "support/TestFiles.h"

namespace mirelvo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using test::ID3v1Tag;
using test::ID3v2Tag;
using test::JsonLines;
using test::LameStream;
using test::RunCli;
using test::ShellQuote;
using test::TempDir;
using test::Tree;

// Places the lame-encoded stream between `before` (usually an ID3v2 tag) and `after` (an ID3v1 tag
// or a marker byte); a marker such as "1" lets a test tell two otherwise equal files apart by
// their last byte.
std::string Mp3(const std::string& before, const std::string& after = {}) {
    return before + LameStream() + after;
}

// Builds one expected output line; a null `target` or `reason` becomes JSON null, and `ok` is
// taken as Json so that skips can pass nullptr and get null instead of a boolean.
Json Line(const std::string& path, const char* target, const char* action, Json ok,
          const char* reason) {
    return Json{{"path", path},
                {"target", target ? Json(target) : Json(nullptr)},
                {"action", action},
                {"ok", ok},
                {"reason", reason ? Json(reason) : Json(nullptr)}};
}

// Runs convert with --json and the (quoted) arguments.
test::CliResult Convert(const std::string& arguments) {
    // The arguments are pasted into a shell command, so paths must already go through ShellQuote.
    return RunCli("convert --json " + arguments);
}

// Joins with a plain "/" rather than fs::path so the text matches the paths the CLI prints for a
// folder it lists.
std::string InDir(const TempDir& dir, const std::string& relative) {
    return dir.Path().string() + "/" + relative;
}

// A folder with one file of each kind a pass meets.
void WriteMixedFolder(const TempDir& dir) {
    // ID3v2 genre "Rock" gives the Rock folder under --genre.
    dir.Write("b.mp3", Mp3(ID3v2Tag("Song", "Band", "Rock")));
    // Only an ID3v1 tag; its genre 13 is expected to give the Pop folder.
    dir.Write("c.MP3", Mp3("", ID3v1Tag("Hit", "Star", 13)));
    // A .wav name is still listed and renamed, keeping its own extension.
    dir.Write("d.wav", Mp3(ID3v2Tag("Wave", "Band", "")));
    // A tag followed by zeros holds no MPEG frame, so it is skipped as not-mpeg-audio.
    dir.Write("e.wma", ID3v2Tag("Not", "Audio", "Rock") + std::string(20000, '\0'));
    // The ID3v2 tag has an album but no title or artist, and the expected result is a skip even
    // though an ID3v1 tag follows.
    dir.Write("f.mp3", Mp3(ID3v2Tag("", "", "", "Album only"), ID3v1Tag("V1", "Title", 1)));
    dir.Write("g.mp3", Mp3(ID3v2Tag("Solo", "", "Rock")));
    dir.Write("h.mp3", Mp3(ID3v2Tag("", "Lonely", "")));
    // Characters unfit for file names become blanks: "x*y?" turns into "x y " and keeps its
    // trailing blank, and the genre folder comes out as "Hip Hop".
    dir.Write("i.Mp3", Mp3(ID3v2Tag("a/b:c", "x*y?", "<Hip|Hop>")));
    // A genre of ".." yields no folder, so the file stays at the top.
    dir.Write("j.mp3", Mp3(ID3v2Tag("Dots", "Drum", "..")));
    // Hidden files and files with other extensions are left out of a folder listing; both are
    // checked to be unchanged below.
    dir.Write(".hidden.mp3", Mp3(ID3v2Tag("Hidden", "Band", "")));
    dir.Write("notes.txt", Mp3(ID3v2Tag("Text", "Band", "")));
}

// Runs all four mixes of --genre and --keep on a fresh folder, since each run changes it.
TEST(CliConvert, BothModesWithAndWithoutGenre) {
    for (const bool genre : {false, true}) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(genre ? "genre " : "") + (keep ? "keep" : "move"));
            const TempDir dir;
            WriteMixedFolder(dir);
            const auto before = Tree(dir.Path());
            const std::string f = dir.Path().string();
            const std::string options =
                std::string(genre ? "--genre " : "") + (keep ? "--keep " : "");
            const test::CliResult run = Convert(options + ShellQuote(f));
            EXPECT_EQ(run.status, 0);

            const char* action = keep ? "copy" : "move";
            const auto target = [&](const char* folder, const char* name) {
                // A file gets a genre folder only under --genre and when its genre gives a
                // non-empty folder name.
                return f + "/" + (genre && *folder ? std::string(folder) + "/" : "") + name;
            };
            const std::vector<std::pair<std::string, std::string>> renamed = {
                {"b.mp3", target("Rock", "Band - Song.mp3")},
                {"c.MP3", target("Pop", "Star - Hit.MP3")},
                {"d.wav", target("", "Band - Wave.wav")},
                {"g.mp3", target("Rock", " - Solo.mp3")},
                {"h.mp3", target("", "Lonely - .mp3")},
                {"i.Mp3", target("Hip Hop", "x y  - a b c.Mp3")},
                {"j.mp3", target("", "Drum - Dots.mp3")},
            };
            std::vector<Json> expected;
            for (const auto& [name, to] : renamed) {
                expected.push_back(Line(f + "/" + name, to.c_str(), action, true, nullptr));
            }
            // Output follows the listing order b, c, d, e, f, g, h, i, j, so the two skips go in
            // after d.mp3 (index 3) and then after e.wma (index 4).
            expected.insert(expected.begin() + 3,
                            Line(f + "/e.wma", nullptr, "skip", nullptr, "not-mpeg-audio"));
            expected.insert(expected.begin() + 4,
                            Line(f + "/f.mp3", nullptr, "skip", nullptr, "no-title-or-artist"));
            EXPECT_EQ(JsonLines(run.out), expected);

            // Each renamed file holds its original's bytes; originals stay only with --keep.
            const auto after = Tree(dir.Path());
            for (const auto& [name, to] : renamed) {
                EXPECT_EQ(test::ReadAll(to), before.at(name)) << to;
                EXPECT_EQ(after.count(name), keep ? 1u : 0u) << name;
            }
            for (const char* untouched : {"e.wma", "f.mp3", ".hidden.mp3", "notes.txt"}) {
                EXPECT_EQ(after.at(untouched), before.at(untouched));
            }
            // Tree counts folders as entries too. Moves replace each original with its new name,
            // copies add the seven renamed files, and --genre adds three folders.
            EXPECT_EQ(after.size(), before.size() + (keep ? renamed.size() : 0) +
                                        (genre ? 3 : 0)); // Rock/, Pop/, Hip Hop/
        }
    }
}

// a.mp3 is expected before B.mp3 even though 'B' sorts before 'a' by byte value, so the listing
// does not use plain byte order.
TEST(CliConvert, SameArtistAndTitleGoesToTheFirstInListOrder) {
    for (const bool keep : {false, true}) {
        const TempDir dir;
        const std::string first = dir.Write("a.mp3", Mp3(ID3v2Tag("Song", "Band", ""), "1"));
        const std::string second = dir.Write("B.mp3", Mp3(ID3v2Tag("Song", "Band", ""), "2"));
        const std::string contentOfSecond = test::ReadAll(second);
        const test::CliResult run =
            Convert((keep ? "--keep " : "") + ShellQuote(dir.Path().string()));
        // A move or copy that fails makes the exit status 1, while skips alone leave it 0.
        EXPECT_EQ(run.status, 1) << "a failed move or copy";
        const std::string target = InDir(dir, "Band - Song.mp3");
        const char* action = keep ? "copy" : "move";
        EXPECT_EQ(
            JsonLines(run.out),
            (std::vector<Json>{Line(first, target.c_str(), action, true, nullptr),
                               Line(second, target.c_str(), action, false, "target-exists")}));
        // The target holds the first file's bytes, identified by its trailing marker '1'.
        EXPECT_EQ(test::ReadAll(target).back(), '1');
        EXPECT_EQ(test::ReadAll(second), contentOfSecond);
        // With --keep the first original stays; a move removes it.
        EXPECT_EQ(fs::exists(first), keep);
    }
}

// A file whose name already matches its tags must be left alone, even when it is given through a
// relative "./" path.
TEST(CliConvert, FileAlreadyNamedStaysUntouched) {
    const TempDir dir;
    const std::string path = dir.Write("Band - Song.mp3", Mp3(ID3v2Tag("Song", "Band", "")));
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    for (const char* options : {"", "--keep "}) {
        // "./Band - Song.mp3" and "Band - Song.mp3" are one file.
        const std::string command = "cd " + ShellQuote(dir.Path().string()) + " && " +
                                    ShellQuote(std::getenv("MIRELVO_CLI")) + " convert --json " +
                                    options + ShellQuote("./Band - Song.mp3");
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[1024] = {};
        // A single JSON line is expected, so one read of up to 1023 bytes is enough; the parser
        // accepts the trailing newline.
        const std::size_t count = std::fread(buffer, 1, sizeof buffer - 1, pipe);
        EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0);
        EXPECT_EQ(Json::parse(std::string(buffer, count)),
                  Line("./Band - Song.mp3", "./Band - Song.mp3", "skip", nullptr, "already-named"));
    }
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The same inode, the same modification time and a link count of 1 show the file was neither
    // rewritten nor copied over and no second link was left.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_nlink, 1u);
    EXPECT_EQ(Tree(dir.Path()).size(), 1u);
}

// A plain file named Rock stands where the genre folder would be created.
TEST(CliConvert, GenreFolderHeldByAFileFailsAndTheFileStays) {
    const TempDir dir;
    dir.Write("Rock", "a file, not a folder");
    const std::string song = dir.Write("s.mp3", Mp3(ID3v2Tag("Song", "Band", "Rock")));
    for (const bool keep : {false, true}) {
        const test::CliResult run =
            Convert(std::string(keep ? "--keep " : "") + "--genre " + ShellQuote(song));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(
            JsonLines(run.out),
            (std::vector<Json>{Line(song, InDir(dir, "Rock/Band - Song.mp3").c_str(),
                                    keep ? "copy" : "move", false, "io-error: Not a directory")}));
        EXPECT_TRUE(fs::exists(song));
    }
    EXPECT_EQ(Tree(dir.Path()).size(), 2u);
}

// Status 0 here shows that unreadable and missing entries count as skips, not as failures.
TEST(CliConvert, ReasonsForFilesThatCannotBeRead) {
    const TempDir dir;
    const std::string song = dir.Write("s.mp3", Mp3(ID3v2Tag("Song", "Band", "")));
    const std::string fifo = dir.File("pipe.mp3");
    // A FIFO and a dangling link are both reported as unreadable.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string broken = dir.File("broken.mp3");
    fs::create_symlink(dir.File("nowhere.mp3"), broken);
    // A folder whose name ends in .mp3 is not listed as a file in the folder pass.
    fs::create_directory(dir.Path() / "folder.mp3");
    // The FIFO is never opened, so the pass cannot block on it; the second turn of the song
    // finds it gone.
    const test::CliResult run =
        Convert(ShellQuote(song) + " " + ShellQuote(fifo) + " " + ShellQuote(broken) + " " +
                ShellQuote(song) + " " + ShellQuote(dir.Path().string()));
    EXPECT_EQ(run.status, 0);
    const std::string target = InDir(dir, "Band - Song.mp3");
    EXPECT_EQ(JsonLines(run.out),
              (std::vector<Json>{Line(song, target.c_str(), "move", true, nullptr),
                                 Line(fifo, nullptr, "skip", nullptr, "unreadable"),
                                 Line(broken, nullptr, "skip", nullptr, "unreadable"),
                                 Line(song, nullptr, "skip", nullptr, "missing"),
                                 // The folder's list holds the renamed song alone.
                                 Line(InDir(dir, "Band - Song.mp3"), target.c_str(), "skip",
                                      nullptr, "already-named")}));
}

// Without --genre both files are renamed in the folder that holds them.
TEST(CliConvert, LinksAndFilesNamedExplicitly) {
    const TempDir dir;
    const TempDir elsewhere;
    // A link in the folder is listed and moved as the link; what it leads to stays put.
    const std::string real = elsewhere.Write("real.bin", Mp3(ID3v2Tag("Linked", "Band", "")));
    fs::create_symlink(real, dir.Path() / "link.mp3");
    // A file named on the command line is taken whatever its name.
    const std::string hidden = dir.Write(".hidden.txt", Mp3(ID3v2Tag("Hidden", "Band", "")));
    const test::CliResult run = Convert(ShellQuote(dir.Path().string()) + " " + ShellQuote(hidden));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(JsonLines(run.out),
              (std::vector<Json>{
                  Line(InDir(dir, "link.mp3"), InDir(dir, "Band - Linked.mp3").c_str(), "move",
                       true, nullptr),
                  Line(hidden, InDir(dir, "Band - Hidden.txt").c_str(), "move", true, nullptr)}));
    // The new name is still a link to the same target, and the target keeps its name and stays a
    // regular file.
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "Band - Linked.mp3"));
    EXPECT_EQ(fs::read_symlink(dir.Path() / "Band - Linked.mp3"), real);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(real)));
}

// A missing path among the arguments is a usage error with status 2, and it stops the run before
// the valid song is touched.
TEST(CliConvert, UsageErrorsChangeNothing) {
    const TempDir dir;
    const std::string song = dir.Write("s.mp3", Mp3(ID3v2Tag("Song", "Band", "")));
    const auto before = Tree(dir.Path());
    const std::string missing = dir.File("missing folder");
    const test::CliResult run =
        RunCli("convert " + ShellQuote(song) + " " + ShellQuote(missing) + " 2>&1");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find(missing), std::string::npos) << run.out;
    EXPECT_EQ(RunCli("convert 2>/dev/null").status, 2);
    EXPECT_EQ(RunCli("convert --bogus " + ShellQuote(song) + " 2>/dev/null").status, 2);
    EXPECT_EQ(Tree(dir.Path()), before);
}

// Without --json the output is readable lines; the control byte in a file name is printed as the
// text \x1b so it cannot act on a terminal.
TEST(CliConvert, ReadableLinesEscapeControlCharacters) {
    const TempDir dir;
    const std::string song = dir.Write("s.mp3", Mp3(ID3v2Tag("Song", "Band", "")));
    dir.Write("t.mp3", Mp3(ID3v2Tag("Song", "Band", "")));
    dir.Write("u\x1b[2J.mp3", "not audio");
    const test::CliResult run = RunCli("convert " + ShellQuote(dir.Path().string()));
    // Status 1 comes from t.mp3, whose target s.mp3 took first.
    EXPECT_EQ(run.status, 1);
    const std::string f = dir.Path().string();
    EXPECT_EQ(run.out, "moved " + f + "/s.mp3 -> " + f + "/Band - Song.mp3\n" + //
                           "not moved " + f + "/t.mp3 -> " + f +
                           "/Band - Song.mp3 (target-exists)\n" + //
                           "skipped " + f + "/u\\x1b[2J.mp3 (not-mpeg-audio)\n");
}

} // namespace
} // namespace mirelvo
