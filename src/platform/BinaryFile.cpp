// SPDX-License-Identifier: MIT
// Read-only binary file access: POSIX on Linux, the Windows API on Windows.
#include "platform/BinaryFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mirelvo::platform {

namespace {
constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();
} // namespace

BinaryFile::~BinaryFile() {
    Close();
}

#if defined(_WIN32)

bool BinaryFile::IsOpen() const {
    return handle_ != nullptr;
}

bool BinaryFile::Open(const std::string& path) {
    Close();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart > kMaxSize) {
        CloseHandle(h);
        return false;
    }
    handle_ = h;
    size_ = static_cast<std::int32_t>(size.QuadPart);
    position_ = 0;
    bytesFetched_ = 0;
    aheadLength_ = 0;
    return true;
}

std::int32_t BinaryFile::FetchAt(std::int32_t position, void* buffer, std::int32_t count) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), buffer, static_cast<DWORD>(count), &got, &at)) {
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    bytesFetched_ += got;
    return static_cast<std::int32_t>(got);
}

bool BinaryFile::Close() {
    if (handle_ == nullptr) {
        return true;
    }
    const bool closed = CloseHandle(static_cast<HANDLE>(handle_)) != 0;
    handle_ = nullptr;
    return closed;
}

#else

bool BinaryFile::IsOpen() const {
    return fd_ >= 0;
}

bool BinaryFile::Open(const std::string& path) {
    Close();
    // Non-blocking, so that a FIFO or device named like an audio file cannot stall the open;
    // anything but a regular file is refused right after.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSize) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<std::int32_t>(st.st_size);
    position_ = 0;
    bytesFetched_ = 0;
    aheadLength_ = 0;
    return true;
}

std::int32_t BinaryFile::FetchAt(std::int32_t position, void* buffer, std::int32_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::int32_t total = 0;
    while (total < count) {
        const ssize_t got = ::pread(fd_, out + total, static_cast<size_t>(count - total),
                                    static_cast<off_t>(position) + total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        total += static_cast<std::int32_t>(got);
        // A short read that reaches the length taken at opening is the end of the file.
        if (got == 0 || std::int64_t{position} + total >= size_) {
            break;
        }
    }
    bytesFetched_ += total;
    return total;
}

bool BinaryFile::Close() {
    if (fd_ < 0) {
        return true;
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
}

#endif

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
    if (readAhead_ == ReadAhead::Off || count > kAheadLimit) {
        got = FetchAt(position_, buffer, count);
    } else {
        const bool inside =
            position_ >= aheadStart_ &&
            std::int64_t{position_} + count <= std::int64_t{aheadStart_} + aheadLength_;
        if (!inside) {
            const std::int64_t wanted = std::int64_t{aheadEnd_} - position_;
            const auto span =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(wanted, count, kAheadSize));
            const std::int32_t fetched = FetchAt(position_, ahead_.data(), span);
            if (fetched < 0) {
                aheadLength_ = 0;
                return -1;
            }
            aheadStart_ = position_;
            aheadLength_ = fetched;
        }
        const std::int32_t offset = position_ - aheadStart_;
        got = std::min(count, aheadLength_ - offset);
        std::memcpy(buffer, ahead_.data() + offset, static_cast<size_t>(got));
    }
    if (got > 0) {
        position_ += got;
    }
    return got;
}

} // namespace mirelvo::platform
