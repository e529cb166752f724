// SPDX-License-Identifier: MIT
// File services on Linux: moves and copies that never replace a file, through renameat2,
// O_TMPFILE and linkat.
#include "platform/FileServices.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace mirelvo::platform {

namespace {

// Closes a file descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    void Reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closes now and returns 0 or the errno of close (some file systems report a failed
    // write only there).
    Status Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

FileId IdOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

int RenameNoReplace(const char* from, const char* to) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    return static_cast<int>(
        ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#endif
}

// The errors by which a file system says that it lacks an operation, not that it failed.
bool Unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// The folder part of a path: "." when there is none, "/" for a file at the root.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The source of a copy, open for reading, with what fstat said of it before any byte was read.
struct Source {
    Descriptor fd;
    struct stat st {};
};

// Opens the source of a copy for reading only. Only a regular file is opened (a FIFO or a
// device never is); O_NOATIME keeps its access time where the owner allows it.
Status OpenSource(const std::string& from, Source& source) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) {
        return errno;
    }
    if (!S_ISREG(st.st_mode)) {
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(from.c_str(), kFlags | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        fd = ::open(from.c_str(), kFlags);
    }
    if (fd < 0) {
        return errno;
    }
    source.fd.Reset(fd);
    if (::fstat(fd, &source.st) != 0) {
        return errno;
    }
    // The path may have been replaced between stat and open.
    return S_ISREG(source.st.st_mode) ? 0 : EINVAL;
}

// Writes all of `count` bytes, through short writes and interruptions.
Status WriteAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Copies from the current position of `in` to its end through a buffer.
Status CopyByReading(int in, int out) {
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        if (const Status status = WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) {
            return status;
        }
    }
}

// Copies all bytes of `in` to `out`, in the kernel where it can, else through a buffer. Both
// descriptors' positions advance, so the buffered copy goes on where the kernel's stopped.
Status CopyBytes(int in, int out, std::int64_t size) {
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    std::int64_t copied = 0;
    for (;;) {
        const ssize_t done = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
        if (done > 0) {
            copied += done;
            continue;
        }
        if (done == 0 && copied >= size) {
            return 0;
        }
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0 && !Unsupported(errno) && errno != EXDEV) {
            return errno;
        }
        // Refused, or an early end that some file systems report instead of refusing.
        return CopyByReading(in, out);
    }
}

// Fills a new file from the source: its bytes, then exactly its permission bits and its
// access and modification times.
Status FillCopy(const Source& source, int out) {
    if (const Status status = CopyBytes(source.fd.Get(), out, source.st.st_size)) {
        return status;
    }
    if (::fchmod(out, source.st.st_mode & 0777) != 0) {
        return errno;
    }
    const std::array<timespec, 2> times{source.st.st_atim, source.st.st_mtim};
    return ::futimens(out, times.data()) == 0 ? 0 : errno;
}

// Gives an unnamed temporary file the name `to`, never replacing.
Status LinkUnnamed(int fd, const std::string& to) {
    if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    if (errno != ENOENT && errno != EPERM) {
        return errno;
    }
    // AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH; the descriptor's /proc link does not.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                          : errno;
}

// Gives a complete named temporary file the name `to`, never replacing; the temporary name is
// gone afterwards when this succeeds.
Status LinkNamed(const std::string& temporary, const std::string& to) {
    if (::link(temporary.c_str(), to.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return 0;
    }
    const int error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS) {
        return error;
    }
    // File systems without hard links (vfat, exFAT) still rename without replacing.
    return RenameNoReplace(temporary.c_str(), to.c_str()) == 0 ? 0 : errno;
}

Status CopyThroughNamed(const Source& source, const std::string& folder, const std::string& to) {
    std::string temporary = folder == "/" ? "/" : folder + "/";
    temporary += ".mirelvo-XXXXXX";
    Descriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!out.IsOpen()) {
        return errno;
    }
    Status status = FillCopy(source, out.Get());
    const Status closed = out.Close();
    if (status == 0) {
        status = closed;
    }
    if (status == 0) {
        status = LinkNamed(temporary, to);
    }
    if (status != 0) {
        ::unlink(temporary.c_str());
    }
    return status;
}

Status CopyThroughUnnamed(const Source& source, Descriptor& out, const std::string& to) {
    if (const Status status = FillCopy(source, out.Get())) {
        return status;
    }
    return LinkUnnamed(out.Get(), to);
}

// The errors by which open(O_TMPFILE) says that the file system has no unnamed files (EISDIR
// from kernels that do not know the flag).
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

Status Copy(const std::string& from, const std::string& to, bool unnamedAllowed) {
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) {
        return EEXIST;
    }
    if (errno != ENOENT) {
        return errno;
    }
    Source source;
    if (const Status status = OpenSource(from, source)) {
        return status;
    }
    const std::string folder = FolderOf(to);
    if (unnamedAllowed) {
        Descriptor out(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (out.IsOpen()) {
            return CopyThroughUnnamed(source, out, to);
        }
        if (!NoUnnamedFiles(errno)) {
            return errno;
        }
    }
    return CopyThroughNamed(source, folder, to);
}

// The C locale, made once; never changed, so all threads may share it.
locale_t CLocale() {
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Closes a folder opened by opendir.
struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// True when the folder's entry names a regular file after following links.
bool NamesRegularFile(int folderFd, const dirent& entry) {
    if (entry.d_type == DT_REG) {
        return true;
    }
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
        return false;
    }
    struct stat st {};
    return ::fstatat(folderFd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

} // namespace

PathInfo Examine(const std::string& path) {
    PathInfo info;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        info.id = IdOf(st);
        if (S_ISREG(st.st_mode)) {
            info.kind = EntryKind::Regular;
            info.size = st.st_size;
        } else {
            info.kind = S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::Other;
        }
        return info;
    }
    // Something that cannot be followed (a broken link, a loop, a folder that may not be
    // searched) is still something.
    if (::lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) {
        info.kind = EntryKind::Other;
    }
    return info;
}

std::optional<FileId> EntryIdentity(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return IdOf(st);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CanOpenForReading(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    // O_NONBLOCK: should the path become a FIFO after stat, opening it still returns at once.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    return fd.IsOpen();
}

Status CreateFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

Status MoveFile(const std::string& from, const std::string& to) {
    if (RenameNoReplace(from.c_str(), to.c_str()) == 0) {
        return 0;
    }
    if (!Unsupported(errno)) {
        return errno;
    }
    return detail::MoveFileThroughLink(from, to);
}

Status CopyFile(const std::string& from, const std::string& to) {
    return Copy(from, to, true);
}

std::string SystemMessage(int error) {
    const locale_t c = CLocale();
    if (c == static_cast<locale_t>(0)) {
        return "Unknown error " + std::to_string(error);
    }
    return ::strerror_l(error, c);
}

Status ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries,
                  const std::function<bool(std::string_view name)>& wanted) {
    entries.clear();
    const std::unique_ptr<DIR, FolderCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        return errno;
    }
    const int folderFd = ::dirfd(dir.get());
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !wanted(name)) {
            continue;
        }
        entries.push_back({std::string(name), NamesRegularFile(folderFd, *entry)});
    }
    if (errno != 0) {
        const int error = errno;
        entries.clear();
        return error;
    }
    return 0;
}

namespace detail {

Status MoveFileThroughLink(const std::string& from, const std::string& to) {
    // Without AT_SYMLINK_FOLLOW a symbolic link gets the new name itself, as rename does.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
        return errno;
    }
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

Status CopyFileThroughNamedTemporary(const std::string& from, const std::string& to) {
    return Copy(from, to, false);
}

} // namespace detail

} // namespace mirelvo::platform
