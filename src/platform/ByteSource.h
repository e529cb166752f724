// SPDX-License-Identifier: MIT
// Byte sources: where the readers find a file's bytes, and bytes in memory as such a source.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace mirelvo::platform {

// The bytes of one file, read at absolute offsets. Sizes and offsets are signed 32-bit, as the
// readers count them.
class ByteSource {
public:
    ByteSource() = default;
    virtual ~ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // True while the bytes can be read.
    virtual bool IsOpen() const = 0;
    // The length in bytes, taken when the source was opened; 0 when it is not open.
    virtual std::int32_t Size() const = 0;
    // Reads up to `count` bytes at `offset` into `buffer`. Returns how many arrived, fewer than
    // asked only at the end of the source (or of a file that has shrunk since it was opened);
    // -1 on a read error, a negative offset or count, or a source that is not open. Never
    // delivers bytes at or beyond Size().
    virtual std::int32_t ReadAt(std::int32_t offset, void* buffer, std::int32_t count) = 0;
};

// Bytes in memory as a source, always open; the bytes must outlive it and stay unchanged.
class MemorySource final : public ByteSource {
public:
    // At most the first 2^31 - 1 bytes are seen.
    explicit MemorySource(std::span<const unsigned char> bytes)
        : bytes_(bytes.first(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF))) {}

    bool IsOpen() const override { return true; }
    std::int32_t Size() const override { return static_cast<std::int32_t>(bytes_.size()); }
    std::int32_t ReadAt(std::int32_t offset, void* buffer, std::int32_t count) override {
        if (offset < 0 || count < 0) {
            return -1;
        }
        const std::int64_t available = std::int64_t{Size()} - offset;
        const auto got = static_cast<std::int32_t>(std::clamp<std::int64_t>(available, 0, count));
        if (got > 0) {
            std::memcpy(buffer, bytes_.data() + offset, static_cast<std::size_t>(got));
        }
        return got;
    }

private:
    std::span<const unsigned char> bytes_;
};

// A file as a reader is given it: a path, which each reading step opens and closes again, or a
// source that is already open and that several reading steps and readers share. It refers to
// the path or the source, which must outlive it; it is meant to be passed down a call.
class FileRef {
public:
    FileRef(const std::string& path) : path_(&path) {} // NOLINT: a path stands for its file
    FileRef(ByteSource& source) : source_(&source) {}  // NOLINT: so does an open source

    // The path, or null for a source.
    const std::string* Path() const { return path_; }
    // The source, or null for a path.
    ByteSource* Source() const { return source_; }

private:
    const std::string* path_ = nullptr;
    ByteSource* source_ = nullptr;
};

} // namespace mirelvo::platform
