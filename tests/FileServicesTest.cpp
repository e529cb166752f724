// SPDX-License-Identifier: MIT
// File services and the file list's rule, on real files: moves and copies that never replace,
// exact copies, what a path names, folder listings and their order.
#include "platform/FileServices.h"
#include "app/ListaArquivos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/TestFiles.h"

namespace mirelvo {
namespace {

namespace fs = std::filesystem;
using platform::EntryKind;
using platform::Status;
using test::ReadAll;
using test::TempDir;

using Operation = Status (*)(const std::string&, const std::string&);

// Pairs the label printed in each trace with the operation under test. The tests expect that
// operation to return 0 on success and an errno value such as EEXIST or ENOENT on failure.
struct Way {
    const char* name;
    Operation run;
};

// Each way is taken on every file system: the fallbacks are tested where the direct way works.
constexpr std::array kMoves{Way{"rename", platform::MoveFile},
                            Way{"link", platform::detail::MoveFileThroughLink}};
// The named-temporary way runs through every copy test that the public CopyFile runs through. It
// must meet the same expectations: it never replaces a target, keeps the mode and times exactly,
// and leaves nothing behind when it fails.
constexpr std::array kCopies{Way{"unnamed", platform::CopyFile},
                             Way{"named", platform::detail::CopyFileThroughNamedTemporary}};

// Each byte depends on its position, so a copy with a block shifted or repeated shows up as
// different bytes. The i * 131 term wraps modulo 256, so byte 1 is 131 and byte 2 is 262 - 256 =
// 6. The i / 509 term shifts the whole sequence once every 509 bytes.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 131 + i / 509);
    }
    return bytes;
}

// lstat does not follow links, so the tests see the inode, link count and type of the entry
// itself. When lstat fails, a test failure is recorded and a zeroed stat is still returned.
struct stat Lstat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    // directory_iterator never yields "." or "..". Sorting makes the comparisons independent of
    // the order in which the file system lists entries.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Opening a FIFO for reading blocks until a writer appears. A FIFO therefore tests that the code
// under test never opens one, with Deadline ending the run if it does.
void MakeFifo(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// With flags 0, utimensat follows links. The first timespec sets the access time and the second
// sets the modification time.
void SetTimes(const std::string& path, timespec atime, timespec mtime) {
    const std::array<timespec, 2> times{atime, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times.data(), 0), 0);
}

// Nanoseconds are compared as well, so a copy that keeps only whole seconds fails.
bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Ends the test program if an open blocks, instead of hanging it.
struct Deadline {
    // The default action for SIGALRM ends the process. An open that blocks therefore kills the
    // whole test program after 20 seconds instead of hanging it, and the destructor cancels the
    // alarm once the guarded steps are done.
    Deadline() { ::alarm(20); }
    ~Deadline() { ::alarm(0); }
    // A copy would call alarm(0) when it is destroyed and cancel the deadline early, so copying is
    // forbidden.
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

struct Umask {
    // Swaps the process umask for the object's lifetime and restores it afterwards. Modes then
    // depend on the mask the test chose, not on the one the shell passed in.
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    mode_t old;
};

// Runs `body` in a child process and returns its exit code (128 + signal when killed).
int InChild(const std::function<int()>& body) {
    // Flushes stdio before fork. Without this, output buffered in the parent would be written a
    // second time by the child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // 125 is the exit code when body throws.
        int code = 125;
        try {
            // The child exits with body's result, so errno values such as EACCES or EFBIG come
            // back as the exit code. Such values fit in the 0 to 255 range that an exit status
            // keeps. _exit skips destructors and atexit handlers, so the child never runs the test
            // framework's teardown.
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal, such as SIGXFSZ or SIGALRM, reports 128 plus the signal's
    // number. That value can never equal the small errno values the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In a child: becomes the unprivileged user "nobody" when running as root.
bool DropPrivileges() {
    // The effective uid is checked. A process that is not root already lacks privileges, so
    // nothing needs to change.
    if (::geteuid() != 0) {
        return true;
    }
    // setgroups and setgid must come before setuid. Once the uid is no longer root, the process
    // may no longer change its groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// What stands at the target of a move or copy before it is tried.
enum class Occupant { File, Folder, BrokenLink };

// A broken link is one of the occupants because a check that follows links finds nothing there.
// The move and copy must still treat that name as taken.
void Occupy(const TempDir& dir, const std::string& name, Occupant occupant) {
    switch (occupant) {
    case Occupant::File:
        dir.Write(name, "kept");
        break;
    case Occupant::Folder:
        fs::create_directory(dir.Path() / name);
        break;
    case Occupant::BrokenLink:
        fs::create_symlink("nowhere", dir.Path() / name);
        break;
    }
}

// symlink_status keeps a link to a folder from passing as the folder itself. read_symlink shows
// that the broken link still points where it did.
void ExpectOccupied(const TempDir& dir, const std::string& name, Occupant occupant) {
    const fs::path path = dir.Path() / name;
    switch (occupant) {
    case Occupant::File:
        EXPECT_EQ(ReadAll(path.string()), "kept");
        break;
    case Occupant::Folder:
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(path)));
        break;
    case Occupant::BrokenLink:
        EXPECT_EQ(fs::read_symlink(path), "nowhere");
        break;
    }
}

// The trace prints each occupant as an integer in this order: 0 is the file, 1 the folder and 2
// the broken link.
constexpr std::array kOccupants{Occupant::File, Occupant::Folder, Occupant::BrokenLink};

TEST(FileServices, MoveNeverReplaces) {
    for (const Way& way : kMoves) {
        for (const Occupant occupant : kOccupants) {
            SCOPED_TRACE(way.name + std::string(" onto occupant ") +
                         std::to_string(static_cast<int>(occupant)));
            TempDir dir;
            const std::string from = dir.Write("a.mp3", "moved");
            Occupy(dir, "b.mp3", occupant);
            // EEXIST is expected for all three occupants, even the empty folder and the link that
            // leads nowhere.
            EXPECT_EQ(way.run(from, dir.File("b.mp3")), EEXIST);
            EXPECT_EQ(ReadAll(from), "moved");
            ExpectOccupied(dir, "b.mp3", occupant);
            // Only the two original names remain, so no temporary name or extra link was left
            // behind.
            EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.mp3", "b.mp3"}));
        }
    }
}

TEST(FileServices, MoveKeepsTheFileAndMovesALinkAsTheLink) {
    for (const Way& way : kMoves) {
        SCOPED_TRACE(way.name);
        TempDir dir;
        const std::string from = dir.Write("a.mp3", "moved");
        // The inode is recorded so the test can show that a move keeps the same file rather than
        // copying it. A link count of 1 afterwards shows the old name was removed.
        const ino_t inode = Lstat(from).st_ino;
        ASSERT_EQ(way.run(from, dir.File("b.mp3")), 0);
        EXPECT_EQ(Lstat(dir.File("b.mp3")).st_ino, inode);
        EXPECT_EQ(Lstat(dir.File("b.mp3")).st_nlink, 1u);
        EXPECT_EQ(ReadAll(dir.File("b.mp3")), "moved");

        // The relative link text stays "b.mp3", and the identity matches the one taken before the
        // move. Together these show that the link itself moved, not the file it leads to.
        fs::create_symlink("b.mp3", dir.Path() / "link.mp3");
        const auto link = platform::EntryIdentity(dir.File("link.mp3"));
        ASSERT_EQ(way.run(dir.File("link.mp3"), dir.File("c.mp3")), 0);
        EXPECT_EQ(fs::read_symlink(dir.Path() / "c.mp3"), "b.mp3");
        EXPECT_EQ(platform::EntryIdentity(dir.File("c.mp3")), link);
        EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"b.mp3", "c.mp3"}));
    }
}

TEST(FileServices, MoveFailsForAMissingSourceOrFolder) {
    for (const Way& way : kMoves) {
        SCOPED_TRACE(way.name);
        TempDir dir;
        const std::string from = dir.Write("a.mp3", "moved");
        EXPECT_EQ(way.run(dir.File("missing.mp3"), dir.File("b.mp3")), ENOENT);
        // A folder missing from the target path gives ENOENT. When the path passes through the
        // regular file a.mp3, the result is ENOTDIR instead.
        EXPECT_EQ(way.run(from, dir.File("missing/b.mp3")), ENOENT);
        EXPECT_EQ(way.run(from, dir.File("a.mp3/b.mp3")), ENOTDIR);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.mp3"});
    }
}

TEST(FileServices, MoveOutOfAFolderThatCannotChangeChangesNothing) {
    // The new name can be linked in, but the old one cannot be removed: the link is undone.
    for (const Way& way : kMoves) {
        SCOPED_TRACE(way.name);
        TempDir dir;
        // Mode 0755 on the temporary folder lets the unprivileged child reach into it.
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        fs::create_directory(dir.Path() / "in");
        fs::create_directory(dir.Path() / "out");
        const std::string from = dir.Write("in/a.mp3", "moved");
        ASSERT_EQ(::chmod(from.c_str(), 0666), 0);
        // With "in" at 0555 the child cannot remove the old name, even though "out" at 0777 lets
        // it create the new one. This holds for a non-root owner too, because the owner also lacks
        // write permission on "in".
        ASSERT_EQ(::chmod(dir.File("in").c_str(), 0555), 0);
        ASSERT_EQ(::chmod(dir.File("out").c_str(), 0777), 0);
        const std::string to = dir.File("out/a.mp3");

        // The errno comes back as the child's exit code. 126 means privileges could not be
        // dropped.
        EXPECT_EQ(InChild([&] { return DropPrivileges() ? way.run(from, to) : 126; }), EACCES);
        EXPECT_EQ(Names(dir.Path() / "in"), std::vector<std::string>{"a.mp3"});
        EXPECT_TRUE(fs::is_empty(dir.Path() / "out"));
        // A link count of 1 shows that no second hard link to the source survives the failed move.
        EXPECT_EQ(Lstat(from).st_nlink, 1u);
    }
}

TEST(FileServices, CopyNeverReplaces) {
    for (const Way& way : kCopies) {
        for (const Occupant occupant : kOccupants) {
            SCOPED_TRACE(way.name + std::string(" onto occupant ") +
                         std::to_string(static_cast<int>(occupant)));
            TempDir dir;
            const std::string from = dir.Write("a.mp3", Pattern(100000));
            Occupy(dir, "b.mp3", occupant);
            // The source is 100000 bytes, so any attempt to write to the target would have had
            // data to write.
            EXPECT_EQ(way.run(from, dir.File("b.mp3")), EEXIST);
            ExpectOccupied(dir, "b.mp3", occupant);
            EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.mp3", "b.mp3"}));
        }
    }
}

TEST(FileServices, CopyHasExactlyTheSourcesBytesModeAndTimes) {
    struct Case {
        mode_t source;
        mode_t copy;
        std::size_t size;
    };
    constexpr std::array kCases{Case{0751, 0751, 300000}, Case{0600, 0600, 70000},
                                Case{0644, 0644, 1},      Case{0400, 0400, 4096},
                                Case{0777, 0777, 0},      Case{04755, 0755, 1000}};
    // The times have nanosecond parts so that a copy which rounds or truncates them fails.
    constexpr timespec kAtime{1000000000, 123456789};
    constexpr timespec kMtime{1600000000, 987654321};
    // Under umask 077, a file created with mode 0751 would get 0700. The copy must therefore end
    // with the source's mode regardless of the mask.
    const Umask mask(077);
    for (const Way& way : kCopies) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << way.name << " mode " << std::oct << c.source);
            TempDir dir;
            const std::string bytes = Pattern(c.size);
            const std::string from = dir.Write("a.mp3", bytes);
            ASSERT_EQ(::chmod(from.c_str(), c.source), 0);
            SetTimes(from, kAtime, kMtime);
            const struct stat before = Lstat(from);

            ASSERT_EQ(way.run(from, dir.File("b.mp3")), 0);
            const struct stat copy = Lstat(dir.File("b.mp3"));
            EXPECT_TRUE(S_ISREG(copy.st_mode));
            // The mask 07777 keeps the permission bits and the special bits and drops the file
            // type.
            EXPECT_EQ(copy.st_mode & 07777, c.copy);
            EXPECT_TRUE(SameTime(copy.st_atim, kAtime));
            EXPECT_TRUE(SameTime(copy.st_mtim, kMtime));
            // A different inode shows that the target is a new file, not another link to the
            // source.
            EXPECT_NE(copy.st_ino, before.st_ino);
            EXPECT_EQ(copy.st_nlink, 1u);
            EXPECT_EQ(ReadAll(dir.File("b.mp3")), bytes);
            EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.mp3", "b.mp3"}));

            // The source is only read: its mode, times and links stay.
            const struct stat after = Lstat(from);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_nlink, 1u);
            EXPECT_TRUE(SameTime(after.st_mtim, kMtime));
            // Only the owner or a privileged process may open with O_NOATIME. Otherwise a read may
            // update the access time, so the access time is compared only in those cases.
            if (::geteuid() == 0 || ::geteuid() == after.st_uid) { // O_NOATIME is allowed
                EXPECT_TRUE(SameTime(after.st_atim, kAtime));
            }
        }
    }
}

TEST(FileServices, CopyCrossesFileSystems) {
    // Between file systems the kernel may refuse to copy (EXDEV): the bytes then go through a
    // buffer.
    const fs::path other = "/dev/shm";
    TempDir dir;
    struct stat here {};
    struct stat there {};
    // The test is skipped when /dev/shm is absent, is not writable, or is on the same device as
    // the temporary folder. Equal st_dev values mean a copy would not cross file systems.
    if (::stat(other.c_str(), &there) != 0 || ::access(other.c_str(), W_OK) != 0 ||
        ::stat(dir.Path().c_str(), &here) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second writable file system at " << other;
    }
    const std::string bytes = Pattern(1000000);
    // The process id in the name keeps concurrent test runs from sharing one file in /dev/shm.
    const std::string from = (other / ("mirelvo-test-" + std::to_string(::getpid()))).string();
    std::FILE* out = std::fopen(from.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    for (const Way& way : kCopies) {
        SCOPED_TRACE(way.name);
        const std::string to = dir.File(std::string(way.name) + ".mp3");
        EXPECT_EQ(way.run(from, to), 0);
        EXPECT_EQ(ReadAll(to), bytes);
    }
    ::unlink(from.c_str());
}

TEST(FileServices, CopyOfALinkCopiesWhatItLeadsTo) {
    for (const Way& way : kCopies) {
        SCOPED_TRACE(way.name);
        TempDir dir;
        const std::string target = dir.Write("target.mp3", Pattern(5000));
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        fs::create_symlink("target.mp3", dir.Path() / "link.mp3");
        // The source is the link, yet the copy must be a regular file with the bytes and 0640 mode
        // of "target.mp3".
        ASSERT_EQ(way.run(dir.File("link.mp3"), dir.File("copy.mp3")), 0);
        const struct stat copy = Lstat(dir.File("copy.mp3"));
        EXPECT_TRUE(S_ISREG(copy.st_mode));
        EXPECT_EQ(copy.st_mode & 07777, 0640u);
        EXPECT_EQ(ReadAll(dir.File("copy.mp3")), Pattern(5000));
    }
}

TEST(FileServices, CopyFailuresLeaveNothingBehind) {
    struct Case {
        const char* from;
        const char* to;
        int error;
    };
    constexpr std::array kCases{
        Case{"missing.mp3", "b.mp3", ENOENT},      Case{"folder", "b.mp3", EISDIR},
        Case{"fifo.mp3", "b.mp3", EINVAL}, // a FIFO is never opened, so nothing blocks
        Case{"a.mp3", "missing/b.mp3", ENOENT},    Case{"a.mp3", "a.mp3/b.mp3", ENOTDIR},
        Case{"a.mp3", "folder/sub/b.mp3", ENOENT},
    };
    // Opening "fifo.mp3" for reading would block. The deadline ends the run instead of leaving it
    // hung.
    const Deadline deadline;
    for (const Way& way : kCopies) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(way.name + std::string(" ") + c.from + " to " + c.to);
            TempDir dir;
            dir.Write("a.mp3", "source");
            fs::create_directory(dir.Path() / "folder");
            MakeFifo(dir.File("fifo.mp3"));
            EXPECT_EQ(way.run(dir.File(c.from), dir.File(c.to)), c.error);
            // The same three names remain after every case, and "folder" stays empty, even for
            // "folder/sub/b.mp3". No temporary or partial file is left behind.
            EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.mp3", "fifo.mp3", "folder"}));
            EXPECT_TRUE(fs::is_empty(dir.Path() / "folder"));
        }
    }
}

TEST(FileServices, CopyStopsAtTheFileSizeLimit) {
    for (const Way& way : kCopies) {
        SCOPED_TRACE(way.name);
        TempDir dir;
        const std::string from = dir.Write("a.mp3", Pattern(200000));
        const std::string to = dir.File("b.mp3");
        const int code = InChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            // The limit is 65536 bytes and the source is 200000, so the copy reaches the limit
            // partway. With SIGXFSZ ignored just above, the write fails with EFBIG instead of
            // killing the child.
            const rlimit limit{65536, 65536};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                return 126;
            }
            return way.run(from, to);
        });
        EXPECT_EQ(code, EFBIG);
        // The partial copy written up to the limit must be gone.
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.mp3"});
    }
}

TEST(FileServices, CopyWorksWithoutPrivileges) {
    // Without CAP_DAC_READ_SEARCH the unnamed file is linked through /proc, and without
    // owning the source it is read without O_NOATIME.
    constexpr timespec kAtime{1200000000, 5};
    constexpr timespec kMtime{1300000000, 999999999};
    for (const Way& way : kCopies) {
        SCOPED_TRACE(way.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        const std::string from = dir.Write("a.mp3", Pattern(150000));
        // Mode 0644 lets the unprivileged child read a source it does not own, which is the case
        // the comment above describes.
        ASSERT_EQ(::chmod(from.c_str(), 0644), 0);
        SetTimes(from, kAtime, kMtime);
        fs::create_directory(dir.Path() / "out");
        ASSERT_EQ(::chmod(dir.File("out").c_str(), 0777), 0);
        const std::string to = dir.File("out/b.mp3");

        // The child must exit with 0, which means the copy succeeded. 126 means privileges could
        // not be dropped.
        ASSERT_EQ(InChild([&] { return DropPrivileges() ? way.run(from, to) : 126; }), 0);
        const struct stat copy = Lstat(to);
        // The mode and both times, read back by the parent, must match the source's, even though
        // the copy was made by the unprivileged user.
        EXPECT_EQ(copy.st_mode & 07777, 0644u);
        EXPECT_TRUE(SameTime(copy.st_atim, kAtime));
        EXPECT_TRUE(SameTime(copy.st_mtim, kMtime));
        EXPECT_EQ(ReadAll(to), Pattern(150000));
        EXPECT_EQ(Names(dir.Path() / "out"), std::vector<std::string>{"b.mp3"});
    }
}

TEST(FileServices, ExamineTellsWhatAPathNames) {
    struct Case {
        const char* path;
        EntryKind kind;
        bool file;
        bool folder;
        bool readable;
    };
    // "fifo" counts as a file but not as readable, so the check for an existing file does not
    // require a regular file. "file/" is Missing because a trailing slash after a regular file
    // names nothing. "loop" is a link to itself and gives Other.
    constexpr std::array kCases{
        Case{"file", EntryKind::Regular, true, false, true},
        Case{"folder", EntryKind::Folder, false, true, false},
        Case{"folder/", EntryKind::Folder, false, true, false},
        Case{"fifo", EntryKind::Other, true, false, false},
        Case{"broken", EntryKind::Other, false, false, false},
        Case{"loop", EntryKind::Other, false, false, false},
        Case{"tofile", EntryKind::Regular, true, false, true},
        Case{"tofolder", EntryKind::Folder, false, true, false},
        Case{"missing", EntryKind::Missing, false, false, false},
        Case{"file/", EntryKind::Missing, false, false, false},
        Case{"missing/file", EntryKind::Missing, false, false, false},
    };
    TempDir dir;
    const std::string file = dir.Write("file", "12345");
    fs::create_directory(dir.Path() / "folder");
    MakeFifo(dir.File("fifo"));
    fs::create_symlink("nowhere", dir.Path() / "broken");
    fs::create_symlink("loop", dir.Path() / "loop");
    fs::create_symlink("file", dir.Path() / "tofile");
    fs::create_symlink("folder", dir.Path() / "tofolder");

    // The deadline guards the cases where CanOpenForReading is asked about the FIFO.
    const Deadline deadline;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        const std::string path = dir.File(c.path);
        EXPECT_EQ(platform::Examine(path).kind, c.kind);
        EXPECT_EQ(platform::FileExists(path), c.file);
        EXPECT_EQ(platform::FolderExists(path), c.folder);
        EXPECT_EQ(platform::CanOpenForReading(path), c.readable);
    }

    // Examine follows the link, so it reports the 5 bytes of "12345" and the identity of the file
    // the link leads to.
    const platform::PathInfo viaLink = platform::Examine(dir.File("tofile"));
    EXPECT_EQ(viaLink.size, 5);
    EXPECT_EQ(viaLink.id, platform::EntryIdentity(file));
    // EntryIdentity does not follow links. The link has an identity of its own, and a broken link
    // has one too, while a missing path has none.
    EXPECT_NE(platform::EntryIdentity(dir.File("tofile")), platform::EntryIdentity(file));
    EXPECT_TRUE(platform::EntryIdentity(dir.File("broken")).has_value());
    EXPECT_FALSE(platform::EntryIdentity(dir.File("missing")).has_value());
}

TEST(FileServices, CanOpenForReadingNeedsReadPermission) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string locked = dir.Write("locked.mp3", "x");
    const std::string open = dir.Write("open.mp3", "x");
    // Mode 0 denies reading to everyone except root. The check therefore runs in a child that has
    // dropped privileges.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0644), 0);
    EXPECT_EQ(InChild([&] {
                  if (!DropPrivileges()) {
                      return 126;
                  }
                  return platform::CanOpenForReading(open) && !platform::CanOpenForReading(locked)
                             ? 0
                             : 1;
              }),
              0);
}

TEST(FileServices, CreateFolderMakesOneLevel) {
    // The umask is fixed at 022 so that the expected mode 0755 does not depend on the mask the
    // test program inherited.
    const Umask mask(022);
    TempDir dir;
    EXPECT_EQ(platform::CreateFolder(dir.File("genre")), 0);
    EXPECT_EQ(Lstat(dir.File("genre")).st_mode & 07777, 0755u);
    // An existing name gives EEXIST whether it is a folder or a file. A missing parent gives
    // ENOENT, because only one level is made.
    EXPECT_EQ(platform::CreateFolder(dir.File("genre")), EEXIST);
    EXPECT_EQ(platform::CreateFolder(dir.File("a/b")), ENOENT);
    dir.Write("file", "");
    EXPECT_EQ(platform::CreateFolder(dir.File("file")), EEXIST);
    // A regular file used as a parent gives ENOTDIR.
    EXPECT_EQ(platform::CreateFolder(dir.File("file/b")), ENOTDIR);
}

TEST(FileServices, SystemMessageIsTheCLocalesText) {
    struct Case {
        int error;
        const char* text;
    };
    constexpr std::array kCases{
        Case{ENOENT, "No such file or directory"}, Case{EEXIST, "File exists"},
        Case{ENOSPC, "No space left on device"}, Case{EFBIG, "File too large"}};
    for (const Case& c : kCases) {
        EXPECT_EQ(platform::SystemMessage(c.error), c.text);
    }
}

TEST(FileServices, SystemMessageIgnoresTheProcessLocale) {
    constexpr std::array kLocales{"de_DE.UTF-8", "pt_BR.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8",
                                  "de_DE",       "pt_BR",       "fr_FR"};
    // The old locale name is copied because later setlocale calls may overwrite the string it
    // returns.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // The first installed locale in the list stays in effect, and found points at its name for the
    // failure message.
    const auto found = std::find_if(kLocales.begin(), kLocales.end(), [](const char* name) {
        return std::setlocale(LC_ALL, name) != nullptr;
    });
    if (found == kLocales.end()) {
        GTEST_SKIP() << "no locale besides C installed";
    }
    const std::string message = platform::SystemMessage(ENOENT);
    // The locale is restored before the check, so a failure does not leave the process under a
    // foreign locale.
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(message, "No such file or directory") << "under " << *found;
}

TEST(FileServices, ReadFolderAsksFirstAndFollowsLinks) {
    TempDir dir;
    dir.Write("file", "");
    dir.Write("unwanted", "");
    fs::create_directory(dir.Path() / "folder");
    MakeFifo(dir.File("fifo"));
    fs::create_symlink("nowhere", dir.Path() / "broken");
    fs::create_symlink("file", dir.Path() / "tofile");
    fs::create_symlink("folder", dir.Path() / "tofolder");

    std::vector<std::string> asked;
    // The list starts with a stale entry, which ReadFolder must clear before filling it.
    std::vector<platform::FolderEntry> entries{{"stale", true}};
    ASSERT_EQ(platform::ReadFolder(dir.Path().string(), entries,
                                   [&asked](std::string_view name) {
                                       asked.emplace_back(name);
                                       // Returning false for "unwanted" keeps that name out of the
                                       // entries.
                                       return name != "unwanted";
                                   }),
              0);
    std::sort(asked.begin(), asked.end());
    // The filter is asked about every name, including the FIFO and the broken link. The names are
    // sorted because ReadFolder may ask in any order.
    EXPECT_EQ(asked, Names(dir.Path()));

    std::map<std::string, bool> listed;
    for (const platform::FolderEntry& entry : entries) {
        listed[entry.name] = entry.regularFile;
    }
    // regularFile follows links. "tofile" counts as regular, while "tofolder", "broken" and "fifo"
    // do not.
    const std::map<std::string, bool> expected{{"file", true},    {"tofile", true},
                                               {"folder", false}, {"fifo", false},
                                               {"broken", false}, {"tofolder", false}};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(entries.size(), expected.size());

    const auto all = [](std::string_view) { return true; };
    EXPECT_EQ(platform::ReadFolder(dir.File("missing"), entries, all), ENOENT);
    // The entries are cleared even when the folder cannot be read.
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(platform::ReadFolder(dir.File("file"), entries, all), ENOTDIR);
}

TEST(ListaArquivos, NomeDeAudioTakesTheMaskInAnyCaseAndNoHiddenName) {
    struct Case {
        const char* name;
        bool audio;
    };
    // The extension must match mp3, wav or wma in any letter case at the very end of the name. A
    // leading dot means a hidden name and is rejected even with an audio extension, and a byte
    // outside ASCII never matches a letter.
    constexpr std::array kCases{
        Case{"a.mp3", true}, Case{"a.MP3", true},   Case{"a.Mp3", true},  Case{"a.wAv", true},
        Case{"a.WMA", true}, Case{"a.b.wma", true}, Case{"x", false},     Case{"", false},
        Case{".mp3", false}, Case{".a.mp3", false}, Case{"a.mp4", false}, Case{"a.mp3.txt", false},
        Case{"amp3", false}, Case{"a.mp3 ", false}, Case{"a_mp3", false}, Case{"a.mp\xB3", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(NomeDeAudio(c.name), c.audio) << c.name;
    }
}

TEST(ListaArquivos, VemAntesFoldsCaseAndBreaksTiesByRawBytes) {
    struct Case {
        const char* first;
        const char* second;
    };
    constexpr std::array kCases{
        Case{"a.mp3", "b.mp3"},
        Case{"a.mp3", "B.mp3"},
        Case{"A.mp3", "b.mp3"},
        Case{"A.mp3", "a.mp3"},               // a tie once folded: raw 'A' (0x41) before 'a' (0x61)
        Case{"aB.mp3", "ab.mp3"},             // the first raw difference decides
        Case{"_.mp3", "a.mp3"},               // '_' (0x5F) before 'a' (0x61)
        Case{"_.mp3", "B.mp3"},               // and before 'B', which is 'b' once folded
        Case{"[.mp3", "A.mp3"},               // '[' (0x5B) before 'a'
        Case{"ab.mp3", "abc.mp3"},            // '.' (0x2E) before 'c'
        Case{"ab", "abc"},                    // a prefix comes first
        Case{"z.mp3", "\x80.mp3"},            // bytes from 0x80 on are unsigned
        Case{"\xC3\x81.mp3", "\xC3\xA1.mp3"}, // and never folded
    };
    for (const Case& c : kCases) {
        // Each pair is checked both ways, so VemAntes must be a strict order.
        EXPECT_TRUE(VemAntes(c.first, c.second)) << c.first << " < " << c.second;
        EXPECT_FALSE(VemAntes(c.second, c.first)) << c.second << " < " << c.first;
    }
    // A name never comes before itself.
    EXPECT_FALSE(VemAntes("a.mp3", "a.mp3"));
}

TEST(ListaArquivos, ListaArquivosAudioListsRegularAudioFilesInOrder) {
    TempDir dir;
    for (const char* name :
         {"b.mp3", "A.mp3", "a.mp3", "_x.mp3", "Z.WMA", "c.MP3", "d.Mp3", "e.wAv", "\xC3\xA9.mp3",
          ".hidden.mp3", "f.txt", "g.mp4", "song.mp3.bak"}) {
        dir.Write(name, "");
    }
    fs::create_directory(dir.Path() / "folder.mp3");
    MakeFifo(dir.File("fifo.mp3"));
    fs::create_symlink("nowhere.mp3", dir.Path() / "broken.mp3");
    fs::create_symlink("f.txt", dir.Path() / "link.mp3");
    fs::create_symlink("folder.mp3", dir.Path() / "tofolder.mp3");

    // "link.mp3" is listed because it leads to a regular file, and "Z.WMA" sorts after it as "z".
    // The name with bytes from 0xC3 on comes last, after every ASCII name. Hidden names, other
    // extensions, the folder, the FIFO and links that lead to no regular file are all left out.
    const std::vector<std::string> expected{"_x.mp3", "A.mp3", "a.mp3",    "b.mp3", "c.MP3",
                                            "d.Mp3",  "e.wAv", "link.mp3", "Z.WMA", "\xC3\xA9.mp3"};
    EXPECT_EQ(ListaArquivosAudio(dir.Path().string()), expected);
    // A trailing slash on the folder gives the same list.
    EXPECT_EQ(ListaArquivosAudio(dir.Path().string() + "/"), expected);
    EXPECT_TRUE(ListaArquivosAudio(dir.File("missing")).empty());
    // A missing path and a path that names a regular file both give an empty list.
    EXPECT_TRUE(ListaArquivosAudio(dir.File("b.mp3")).empty());
}

TEST(ListaArquivos, OrdenaArquivosAudioKeepsAudioNamesInOrder) {
    std::vector<std::string> names{"b.mp3", ".h.mp3", "a.txt", "B.WAV", "a.wma"};
    // Names that are not audio, such as ".h.mp3" and "a.txt", are dropped. "b.mp3" comes before
    // "B.WAV" because, once folded, the first difference is 'm' against 'w'.
    OrdenaArquivosAudio(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a.wma", "b.mp3", "B.WAV"}));
}

TEST(ListaArquivos, JuntaCaminhoUsesOneSeparator) {
    struct Case {
        const char* folder;
        const char* name;
        const char* path;
    };
    // A slash is added only between a non-empty folder and the name, and only when the folder does
    // not already end in one. An empty folder gives the name alone.
    constexpr std::array kCases{
        Case{"/music", "a.mp3", "/music/a.mp3"}, Case{"/music/", "a.mp3", "/music/a.mp3"},
        Case{"/", "a.mp3", "/a.mp3"}, Case{".", "a.mp3", "./a.mp3"}, Case{"", "a.mp3", "a.mp3"}};
    for (const Case& c : kCases) {
        EXPECT_EQ(JuntaCaminho(c.folder, c.name), c.path) << c.folder;
    }
}

} // namespace
} // namespace mirelvo
