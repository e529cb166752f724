// SPDX-License-Identifier: MIT
// Read-only binary access to one file by path or through an open byte source: the readers'
// only way to a file's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/ByteSource.h"
#include "platform/FileSource.h"

namespace mirelvo::platform {

// One open file with a position. Opened by path, it opens the file for reading only while
// other programs may go on reading and writing it; opened on a source, it reads through that
// source, which stays open after Close(). Sizes and positions are signed 32-bit: a file of
// 2 GiB or more does not open. A file opened by path is closed by Close() or, on every other
// path, by the destructor.
class BinaryFile {
public:
    // Small reads may be served from one larger read ahead of them, for callers that walk a
    // file in many small steps; the bytes a read delivers are the same either way. Only a file
    // opened by path reads ahead: a source keeps what it reads itself.
    enum class ReadAhead { Off, On };

    explicit BinaryFile(ReadAhead readAhead = ReadAhead::Off) : readAhead_(readAhead) {}
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Opens an existing regular file (links followed) below 2 GiB; the path is the file
    // system's bytes as given. The position starts at 0.
    bool Open(const std::string& path);
    // Reads through an open source; fails when the source is not open. The position starts at 0.
    bool Open(ByteSource& source);
    // Opens the path, or reads through the source, that the reference names.
    bool Open(const FileRef& file);
    bool IsOpen() const;

    // The file's length in bytes, taken when it was opened.
    std::int32_t Size() const { return size_; }
    std::int32_t Position() const { return position_; }

    // Moves to an absolute position. A position before the start, or beyond what a signed
    // 32-bit position can hold, fails and leaves the position unchanged. A position past the
    // end is allowed; reads there deliver nothing.
    bool Seek(std::int64_t position);

    // Reads `count` bytes at the position and advances past what arrived. Fails on a read
    // error or when fewer than `count` bytes arrive.
    bool ReadExact(void* buffer, std::int32_t count);

    // Reads up to `count` bytes at the position and advances past what arrived. Returns how
    // many arrived (fewer only at the end of the file), or -1 on a read error.
    std::int32_t ReadSome(void* buffer, std::int32_t count);

    // Read-ahead fetches no bytes at or beyond `end` that a read did not ask for; for callers
    // that know where the part they walk ends.
    void LimitReadAhead(std::int32_t end) { aheadEnd_ = end; }

    // Closes a file opened by path (false when closing failed) or lets go of a source.
    // Closing a file that is not open succeeds.
    bool Close();

    // Bytes delivered by the file or source since it was opened; for benchmarks.
    std::int64_t BytesFetched() const { return bytesFetched_; }

private:
    std::int32_t FetchAt(std::int32_t position, void* buffer, std::int32_t count);
    void Reset(std::int32_t size);

    static constexpr std::int32_t kAheadSize = 8192;
    static constexpr std::int32_t kAheadLimit = 1024; // larger reads bypass the read-ahead

    ReadAhead readAhead_;
    FileSource own_;               // the file opened by path
    ByteSource* source_ = nullptr; // what reads go to: own_, a borrowed source, or nothing
    std::int32_t size_ = 0;
    std::int32_t position_ = 0;
    std::int64_t bytesFetched_ = 0;
    std::int32_t aheadStart_ = 0;
    std::int32_t aheadLength_ = 0;
    std::int32_t aheadEnd_ = std::numeric_limits<std::int32_t>::max();
    std::array<unsigned char, kAheadSize> ahead_; // filled only as far as aheadLength_
};

} // namespace mirelvo::platform
