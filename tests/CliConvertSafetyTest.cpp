// SPDX-License-Identifier: MIT
// `mirelvo-cli convert` loses nothing: dry runs predict real runs, collisions leave every
// recording present, and a pass killed in the middle leaves no partial file behind.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "support/AudioFiles.h"
#include "support/TestFiles.h"

namespace mirelvo {
namespace {

namespace fs = std::filesystem;
using test::ID3v2Tag;
using test::LameStream;
using test::RunCli;
using test::ShellQuote;
using test::TempDir;
using test::Tree;

// How many files under the folder hold each content.
std::map<std::string, int> Contents(const fs::path& root) {
    std::map<std::string, int> contents;
    for (const auto& [path, bytes] : Tree(root)) {
        if (bytes != "/") {
            ++contents[bytes];
        }
    }
    return contents;
}

// `count` distinct recordings whose tags converge on few names: artist and title repeat every
// `names` files, genre every six. Returns each file's content.
std::map<std::string, int> WriteCollidingFolder(const TempDir& dir, int count, int names) {
    std::map<std::string, int> contents;
    const char* genres[] = {"Rock", "Pop", "", "..", "Jazz", "Blues"};
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i % names);
        const std::string bytes =
            ID3v2Tag("Title " + n, "Artist " + n, genres[i % 6], "Take " + std::to_string(i)) +
            LameStream();
        char name[32];
        std::snprintf(name, sizeof name, "track%04d.mp3", i);
        dir.Write(name, bytes);
        ++contents[bytes];
    }
    return contents;
}

// Names that a pass may leave: originals and "Artist N - Title N.mp3", in genre folders or not.
bool ExpectedName(const std::string& relative) {
    const std::string name = fs::path(relative).filename().string();
    return name.rfind("track", 0) == 0 || name.rfind("Artist ", 0) == 0 || relative == "Rock" ||
           relative == "Pop" || relative == "Jazz" || relative == "Blues";
}

TEST(CliConvertSafety, DryRunPredictsTheRealRun) {
    for (const std::string options : {"--genre", "--genre --keep", "", "--keep"}) {
        SCOPED_TRACE(options);
        const TempDir dir;
        WriteCollidingFolder(dir, 40, 7);
        dir.Write("Jazz", "a file where a genre folder would go");
        dir.Write("Artist 3 - Title 3.mp3", ID3v2Tag("Title 3", "Artist 3", "") + LameStream());
        dir.Write("zero.mp3", "");
        const std::string folder = dir.Path().string();
        // The folder, one of its files again (gone by then when moved), then genre folders that
        // the first pass fills; Blues is created by it.
        const std::string arguments =
            "convert --json " + options + " " + ShellQuote(folder) + " " +
            ShellQuote(dir.File("track0001.mp3")) + " " + ShellQuote(folder + "/Rock") + " " +
            ShellQuote(folder + "/Pop/") + " " + ShellQuote(folder + "/Rock/../track0002.mp3");
        fs::create_directory(dir.Path() / "Pop");
        fs::create_directory(dir.Path() / "Rock");
        const auto before = Tree(dir.Path());
        const test::CliResult dry = RunCli(arguments + " --dry-run");
        EXPECT_EQ(Tree(dir.Path()), before) << "a dry run changes nothing";
        const test::CliResult real = RunCli(arguments);
        EXPECT_EQ(dry.out, real.out);
        EXPECT_EQ(dry.status, real.status);
        EXPECT_NE(real.out.find("target-exists"), std::string::npos);
        if (options.find("--keep") == std::string::npos) {
            EXPECT_NE(real.out.find("\"missing\""), std::string::npos);
        }
        if (options.find("--genre") != std::string::npos) {
            // A genre folder that the run creates, and a pass over a folder that it fills.
            EXPECT_NE(real.out.find("/Blues/Artist"), std::string::npos);
            EXPECT_NE(real.out.find("\"path\":\"" + folder + "/Rock/Artist"), std::string::npos);
        }
    }
}

TEST(CliConvertSafety, CollisionsLoseNothing) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keep" : "move");
        const TempDir dir;
        const auto contents = WriteCollidingFolder(dir, 300, 23);
        const test::CliResult run =
            RunCli("convert --json --genre " + std::string(keep ? "--keep " : "") +
                   ShellQuote(dir.Path().string()));
        EXPECT_EQ(run.status, 1);
        const auto after = Contents(dir.Path());
        for (const auto& [bytes, count] : contents) {
            ASSERT_EQ(count, 1);
            const auto found = after.find(bytes);
            ASSERT_NE(found, after.end()) << "a recording is lost";
            if (!keep) {
                EXPECT_EQ(found->second, 1);
            }
        }
        for (const auto& [path, bytes] : Tree(dir.Path())) {
            EXPECT_TRUE(ExpectedName(path)) << path;
        }
        // 23 names in genre folders or not: 23 or fewer new files, never more.
        EXPECT_LE(after.size(), contents.size());
    }
}

// Starts the CLI on the folder with its output in a pipe of one page, reads `lines` lines and
// kills it; the pipe makes it wait for the reader, so the kill lands in the middle of the pass.
void KillAfter(const std::string& arguments, int lines) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[0], F_SETPIPE_SZ, 4096);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        const std::string command = ShellQuote(std::getenv("MIRELVO_CLI")) + " " + arguments;
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    int seen = 0;
    char c = 0;
    while (seen < lines && read(fds[0], &c, 1) == 1) {
        seen += c == '\n';
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    EXPECT_EQ(seen, lines) << "the pass ended before it could be killed";
}

TEST(CliConvertSafety, KilledInTheMiddleLeavesEveryRecordingAndNoPartialFile) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keep" : "move");
        const TempDir dir;
        const auto contents = WriteCollidingFolder(dir, 300, 40);
        KillAfter("convert --json --genre " + std::string(keep ? "--keep " : "") +
                      ShellQuote(dir.Path().string()),
                  120);
        const auto after = Contents(dir.Path());
        for (const auto& [bytes, count] : contents) {
            const auto found = after.find(bytes);
            ASSERT_NE(found, after.end()) << "a recording is lost";
            if (!keep) {
                EXPECT_EQ(found->second, 1);
            }
        }
        // Every file holds a whole recording: no partial copy, no temporary left behind.
        for (const auto& [bytes, count] : after) {
            EXPECT_EQ(contents.count(bytes), 1u);
        }
        for (const auto& [path, bytes] : Tree(dir.Path())) {
            EXPECT_TRUE(ExpectedName(path)) << path;
        }
    }
}

} // namespace
} // namespace mirelvo
