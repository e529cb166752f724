// SPDX-License-Identifier: MIT
// File services of the conversion: tests of what a path names, folder listing and creation,
// and a move and a copy that never replace a file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirelvo::platform {

// Identifies one file system object: equal ids name the same object.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// What a path names.
enum class EntryKind {
    Missing, // nothing at the path (a broken link is not missing: see Examine)
    Regular, // a regular file
    Folder,  // a folder
    Other    // anything else: FIFO, device, socket, a link that leads nowhere
};

struct PathInfo {
    EntryKind kind = EntryKind::Missing;
    std::int64_t size = 0; // bytes, for a regular file
    FileId id;             // of the object reached after following links
};

// Follows symbolic links. A link that leads nowhere (or into a loop) is EntryKind::Other, so
// that Missing means "nothing at all at this path".
PathInfo Examine(const std::string& path);

// The identity of the entry itself: a symbolic link is not followed. Empty when there is none.
std::optional<FileId> EntryIdentity(const std::string& path);

// True when the path names a file after following links; a folder is no file.
bool FileExists(const std::string& path);

// True when the path names a folder after following links. "dir/" names dir itself.
bool FolderExists(const std::string& path);

// True when a regular file can be opened for reading. The type is tested before opening, so
// a FIFO or a device is never opened.
bool CanOpenForReading(const std::string& path);

// The result of a change to the file system: 0 on success, else the errno value.
using Status = int;

// Creates one folder level with the default permissions (umask applies).
Status CreateFolder(const std::string& path);

// Renames `from` to `to` (a symbolic link is moved as the link). Never replaces: EEXIST when
// anything exists at `to`. The file keeps its identity; never a copy and delete.
Status MoveFile(const std::string& from, const std::string& to);

// Copies what `from` leads to into a new file `to`, all or nothing: the copy appears under its
// name only when complete, with the source's permission bits (0777 part) and its access and
// modification times to the nanosecond. Never replaces: EEXIST when anything exists at `to`.
// Nothing is left behind on failure, and the source is only read.
Status CopyFile(const std::string& from, const std::string& to);

// The system's message for an errno value, in the C locale ("No such file or directory").
std::string SystemMessage(int error);

// One name of a folder.
struct FolderEntry {
    std::string name;
    bool regularFile = false; // a regular file after following links
};

// Lists the names of a folder ("." and ".." left out) that `wanted` accepts, in the order the
// file system gives them; only those names are examined further. Returns 0 or the errno of
// opening or reading the folder.
Status ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries,
                  const std::function<bool(std::string_view name)>& wanted);

namespace detail {

// The ways that MoveFile and CopyFile fall back on where a file system refuses the direct
// one; callable on their own so that tests take them on any file system.

// MoveFile as a new link under `to` and the removal of `from`, for file systems that cannot
// rename without replacing. Undoes the new link when `from` cannot be removed.
Status MoveFileThroughLink(const std::string& from, const std::string& to);

// CopyFile through a hidden named temporary file in the target folder (".mirelvo-XXXXXX"),
// for file systems that have no unnamed temporary files; the temporary file is removed on
// every path.
Status CopyFileThroughNamedTemporary(const std::string& from, const std::string& to);

} // namespace detail

} // namespace mirelvo::platform
