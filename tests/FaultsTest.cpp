// SPDX-License-Identifier: MIT
// Faults that a pass must survive without losing anything: a full disk or a file-size limit in
// the middle of a copy, folders that cannot be written, a folder taken away during the pass,
// and many files converging on one name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/AudioFiles.h"
#include "support/TestFiles.h"

namespace mirelvo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using test::ID3v2Tag;
using test::LameStream;
using test::ShellQuote;
using test::TempDir;
using test::Tree;

constexpr uid_t kNobody = 65534;

struct Outcome {
    std::vector<Json> lines;
    int status = -1;
};

std::string Cli() {
    const char* cli = std::getenv("MIRELVO_CLI");
    return cli == nullptr ? std::string("mirelvo-cli") : std::string(cli);
}

// Runs mirelvo-cli with the arguments in a child that first calls `setup` (limits, user); when
// `onLine` is given, it is called after each line of output while the CLI waits for the reader.
Outcome RunChild(const std::string& arguments, const std::function<void()>& setup,
                 const std::function<void(int line)>& onLine = {},
                 const std::string& program = Cli()) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    fcntl(fds[0], F_SETPIPE_SZ, 4096);
    const std::string command = "exec " + ShellQuote(program) + " convert --json " + arguments;
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        setup();
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    Outcome outcome;
    std::string line;
    char c = 0;
    while (read(fds[0], &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        outcome.lines.push_back(Json::parse(line));
        line.clear();
        if (onLine) {
            onLine(static_cast<int>(outcome.lines.size()));
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Drops to an unprivileged user when running as root, so that permissions count.
void AsNobody() {
    if (getuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        _exit(126);
    }
}

std::string Song(const std::string& title, std::size_t extra = 0, const std::string& genre = "") {
    return ID3v2Tag(title, "Band", genre) + LameStream() + std::string(extra, '\x55');
}

// A folder of three songs; the middle one is too large for the room the test leaves.
void WriteThreeSongs(const fs::path& folder) {
    const auto write = [&](const char* name, const std::string& bytes) {
        FILE* file = std::fopen((folder / name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    };
    write("1.mp3", Song("Small"));
    write("2.mp3", Song("Large", 120 * 1024));
    write("3.mp3", Song("Last"));
}

// The copy of the large song failed with `reason`; the others were copied; nothing partial.
void ExpectLargeCopyFailed(const Outcome& run, const fs::path& folder,
                           const std::map<std::string, std::string>& before,
                           const std::string& reason) {
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.lines[0]["ok"], true);
    EXPECT_EQ(run.lines[1]["ok"], false);
    EXPECT_EQ(run.lines[1]["reason"], reason);
    EXPECT_EQ(run.lines[2]["ok"], true) << "the pass goes on after the failure";
    auto expected = before;
    expected["Band - Small.mp3"] = before.at("1.mp3");
    expected["Band - Last.mp3"] = before.at("3.mp3");
    EXPECT_EQ(Tree(folder), expected);
}

TEST(Faults, FileSizeLimitInTheMiddleOfACopy) {
    const TempDir dir;
    WriteThreeSongs(dir.Path());
    const auto before = Tree(dir.Path());
    const Outcome run = RunChild("--keep " + ShellQuote(dir.Path().string()), [] {
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    ExpectLargeCopyFailed(run, dir.Path(), before, "io-error: File too large");
}

TEST(Faults, DiskFullInTheMiddleOfACopy) {
    const TempDir dir;
    const fs::path disk = dir.Path() / "disk";
    fs::create_directory(disk);
    if (getuid() != 0 || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    struct Unmount {
        const fs::path& at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{disk};
    WriteThreeSongs(disk);
    const auto before = Tree(disk);
    const Outcome run = RunChild("--keep " + ShellQuote(disk.string()), [] {});
    ExpectLargeCopyFailed(run, disk, before, "io-error: No space left on device");
}

TEST(Faults, FoldersThatCannotBeWritten) {
    const TempDir dir;
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const fs::path locked = dir.Path() / "locked";
    fs::create_directory(locked);
    std::FILE* file = std::fopen((locked / "s.mp3").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string bytes = Song("Song", 0, "Rock");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    fs::permissions(locked / "s.mp3", fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::group_read | fs::perms::others_read);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const auto before = Tree(locked);
    // A copy of the program that the unprivileged user can reach, wherever the build lies.
    const fs::path program = dir.Path() / "mirelvo-cli";
    fs::copy_file(Cli(), program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    // Without --genre the new name cannot be made; with it, the genre folder cannot.
    const struct {
        const char* options;
        const char* reason;
    } cases[] = {
        {"", "io-error: Permission denied"},
        {"--keep ", "io-error: Permission denied"},
        {"--genre ", "io-error: No such file or directory"},
        {"--genre --keep ", "io-error: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const Outcome run =
            RunChild(c.options + ShellQuote(locked.string()), AsNobody, {}, program.string());
        EXPECT_EQ(run.status, 1);
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_EQ(run.lines[0]["ok"], false);
        EXPECT_EQ(run.lines[0]["reason"], c.reason);
        EXPECT_EQ(Tree(locked), before);
    }
    fs::permissions(locked, fs::perms::owner_all);
}

TEST(Faults, FolderTakenAwayDuringThePass) {
    const TempDir dir;
    const fs::path folder = dir.Path() / "music";
    const fs::path moved = dir.Path() / "elsewhere";
    fs::create_directory(folder);
    std::map<std::string, int> contents;
    for (int i = 0; i < 120; ++i) {
        const std::string bytes = Song("Song " + std::to_string(i));
        const std::string name = "t" + std::to_string(1000 + i) + ".mp3";
        std::FILE* file = std::fopen((folder / name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        ++contents[bytes];
    }
    const Outcome run = RunChild(
        ShellQuote(folder.string()), [] {},
        [&](int line) {
            if (line == 40) {
                fs::rename(folder, moved);
            }
        });
    ASSERT_EQ(run.lines.size(), 120u);
    int missing = 0;
    int failed = 0;
    for (const Json& line : run.lines) {
        missing += line["reason"] == "missing";
        failed += line["ok"] == false;
    }
    // Files whose turn came after the folder went away are missing; the one in flight may
    // fail to move instead. The pass runs at most a pipe's worth of lines (4 KiB, under 30)
    // ahead of the reader.
    EXPECT_GT(missing, 40);
    EXPECT_LE(failed, 1);
    EXPECT_EQ(run.status, failed == 0 ? 0 : 1);
    std::map<std::string, int> after;
    for (const auto& [path, bytes] : Tree(dir.Path())) {
        ++after[bytes];
    }
    after.erase("/");
    EXPECT_EQ(after, contents) << "every recording exactly once";
}

TEST(Faults, HundredsOfFilesConvergingOnOneName) {
    const TempDir dir;
    for (int i = 0; i < 300; ++i) {
        dir.Write("t" + std::to_string(1000 + i) + ".mp3",
                  ID3v2Tag("Same", "Band", "", "Take " + std::to_string(i)) + LameStream());
    }
    const auto before = Tree(dir.Path());
    const Outcome run = RunChild(ShellQuote(dir.Path().string()), [] {});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 300u);
    EXPECT_EQ(run.lines[0]["ok"], true);
    for (std::size_t i = 1; i < run.lines.size(); ++i) {
        EXPECT_EQ(run.lines[i]["reason"], "target-exists") << i;
    }
    auto after = Tree(dir.Path());
    EXPECT_EQ(after.at("Band - Same.mp3"), before.at("t1000.mp3"));
    after.erase("Band - Same.mp3");
    auto rest = before;
    rest.erase("t1000.mp3");
    EXPECT_EQ(after, rest);
}

} // namespace
} // namespace mirelvo
