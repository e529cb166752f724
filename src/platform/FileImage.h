// SPDX-License-Identifier: MIT
// A file opened once whose bytes are kept as they are first read, so that every reader of the
// file is served from one read of its head and one of its tail.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ByteSource.h"
#include "platform/FileSource.h"

namespace mirelvo::platform {

// One file at a time, opened once and read in windows of kWindowSize bytes: a read that no
// window holds fetches the window that begins at it (or that ends at the end of the file, when
// the file ends within a window's length) in place of the window used longest ago, and is
// served from there. The readers of a tagged MP3 ask for its first bytes and its last ones, so
// a lookup of such a file costs one open, one read of its head, one of its tail and one close,
// however many readers read it. Reads deliver the bytes that plain reads of the file would, as
// long as the file does not change while it is open; a file that changes may give any bytes,
// never more than the length taken at opening. The windows are allocated once, with the object,
// and serve every file it opens.
class FileImage final : public ByteSource {
public:
    static constexpr std::int32_t kWindowSize = 8192;
    static constexpr std::size_t kWindows = 4;

    FileImage();
    ~FileImage() override = default;

    // Opens the file at the path as FileSource::Open does, closing the one opened before and
    // forgetting its bytes; reads nothing yet.
    bool Open(const std::string& path);
    bool IsOpen() const override { return file_.IsOpen(); }
    std::int32_t Size() const override { return file_.Size(); }
    std::int32_t ReadAt(std::int32_t offset, void* buffer, std::int32_t count) override;
    // Closes the file and forgets its bytes; false when closing failed.
    bool Close();

    // Bytes read from the file, and reads made of it, since it was opened.
    std::int64_t BytesFetched() const { return file_.BytesFetched(); }
    std::int64_t Fetches() const { return file_.Fetches(); }

private:
    struct Window {
        std::unique_ptr<unsigned char[]> bytes; // kWindowSize bytes, valid as far as length
        std::int32_t start = 0;
        std::int32_t length = 0;
        std::uint64_t lastUse = 0; // 0: holds nothing
    };

    // The window that holds all of [offset, offset + count), or null.
    Window* Holding(std::int32_t offset, std::int32_t count);
    Window& LeastRecentlyUsed();
    void Forget();

    FileSource file_;
    std::array<Window, kWindows> windows_;
    std::uint64_t clock_ = 0;
};

} // namespace mirelvo::platform
