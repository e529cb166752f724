// SPDX-License-Identifier: MIT
// Read-only binary file access: a position and a read-ahead over a byte source.
#include "platform/BinaryFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace mirelvo::platform {

namespace {
// This is the largest size or position, 2^31 - 1. Seek rejects positions above it and ReadSome
// shortens reads that would pass it.
constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();
} // namespace

// Close shuts own_ only when the file was opened by path; a borrowed source stays open.
BinaryFile::~BinaryFile() {
    Close();
}

// aheadLength_ set to 0 means no read-ahead bytes from an earlier file can ever match a read.
// aheadEnd_ keeps whatever limit was set before.
void BinaryFile::Reset(std::int32_t size) {
    size_ = size;
    position_ = 0;
    bytesFetched_ = 0;
    aheadLength_ = 0;
}

bool BinaryFile::Open(const std::string& path) {
    // Closing first releases a file opened earlier by path before own_ is reused, and drops any
    // borrowed source.
    Close();
    if (!own_.Open(path)) {
        return false;
    }
    source_ = &own_;
    Reset(own_.Size());
    return true;
}

bool BinaryFile::Open(ByteSource& source) {
    Close();
    if (!source.IsOpen()) {
        return false;
    }
    source_ = &source;
    Reset(source.Size());
    return true;
}

bool BinaryFile::Open(const FileRef& file) {
    if (file.Source() != nullptr) {
        return Open(*file.Source());
    }
    if (file.Path() != nullptr) {
        return Open(*file.Path());
    }
    Close();
    return false;
}

bool BinaryFile::IsOpen() const {
    return source_ != nullptr;
}

bool BinaryFile::Close() {
    // The test must come before source_ is cleared, or a file opened by path would never be
    // closed.
    const bool own = source_ == &own_;
    source_ = nullptr;
    return own ? own_.Close() : true;
}

std::int32_t BinaryFile::FetchAt(std::int32_t position, void* buffer, std::int32_t count) {
    const std::int32_t got = source_->ReadAt(position, buffer, count);
    if (got > 0) {
        bytesFetched_ += got;
    }
    return got;
}

bool BinaryFile::Seek(std::int64_t position) {
    if (!IsOpen() || position < 0 || position > kMaxSize) {
        return false;
    }
    position_ = static_cast<std::int32_t>(position);
    return true;
}

bool BinaryFile::ReadExact(void* buffer, std::int32_t count) {
    return ReadSome(buffer, count) == count;
}

std::int32_t BinaryFile::ReadSome(void* buffer, std::int32_t count) {
    if (!IsOpen() || count < 0) {
        return -1;
    }
    // Never ask for bytes beyond the largest position; there are none.
    count = static_cast<std::int32_t>(std::min<std::int64_t>(count, kMaxSize - position_));
    if (count == 0) {
        return 0;
    }
    std::int32_t got = 0;
    // The read-ahead is used only for a file opened by path, with ReadAhead::On, for reads of at
    // most 1024 bytes. Other reads go straight to the source.
    if (readAhead_ == ReadAhead::Off || source_ != &own_ || count > kAheadLimit) {
        got = FetchAt(position_, buffer, count);
    } else {
        const bool inside =
            position_ >= aheadStart_ &&
            std::int64_t{position_} + count <= std::int64_t{aheadStart_} + aheadLength_;
        if (!inside) {
            // The fetch spans up to aheadEnd_, at least count and at most 8192 bytes. Example: at
            // position 100 with aheadEnd_ 600 and count 10, 500 bytes are fetched. Past aheadEnd_,
            // wanted is negative and just count bytes are fetched.
            const std::int64_t wanted = std::int64_t{aheadEnd_} - position_;
            const auto span =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(wanted, count, kAheadSize));
            const std::int32_t fetched = FetchAt(position_, ahead_.data(), span);
            // A failed fetch may have left partial bytes in ahead_, so the buffer is marked empty.
            if (fetched < 0) {
                aheadLength_ = 0;
                return -1;
            }
            aheadStart_ = position_;
            aheadLength_ = fetched;
        }
        const std::int32_t offset = position_ - aheadStart_;
        // Near the end of the file fewer bytes than asked may have been fetched, so got can be
        // short, or 0 at or past the end.
        got = std::min(count, aheadLength_ - offset);
        std::memcpy(buffer, ahead_.data() + offset, static_cast<size_t>(got));
    }
    // The position moves only by the bytes delivered; a -1 error leaves it unchanged.
    if (got > 0) {
        position_ += got;
    }
    return got;
}

} // namespace mirelvo::platform
