// SPDX-License-Identifier: MIT
// A real file as a byte source: POSIX on Linux, the Windows API on Windows.
#include "platform/FileSource.h"

#include <algorithm>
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

// Closes on destruction. Close on an object with nothing open only zeroes the length and returns
// true, so destroying a closed or never-opened source is harmless.
FileSource::~FileSource() {
    Close();
}

#if defined(_WIN32)

bool FileSource::IsOpen() const {
    return handle_ != nullptr;
}

// Closing first means a failed open leaves nothing open and Size() at 0. Sharing read and write
// access lets other programs go on reading and writing the file while it is open.
bool FileSource::Open(const std::string& path) {
    Close();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    // GetFileType refuses pipes and character devices. The size test keeps the length within the
    // int32 range of size_, so a file of 2147483648 bytes or more does not open.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart > kMaxSize) {
        CloseHandle(h);
        return false;
    }
    handle_ = h;
    size_ = static_cast<std::int32_t>(size.QuadPart);
    bytesFetched_ = 0;
    fetches_ = 0;
    return true;
}

std::int32_t FileSource::ReadAt(std::int32_t offset, void* buffer, std::int32_t count) {
    if (!IsOpen() || offset < 0 || count < 0) {
        return -1;
    }
    // Caps the count at what lies before the length taken at opening. With size_ 100, offset 90
    // and count 20, 10 bytes are read. With offset 150, the difference is -50, which clamps to 0,
    // so the call returns 0.
    count =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{size_} - offset, 0, count));
    if (count == 0) {
        return 0;
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    DWORD got = 0;
    ++fetches_;
    if (!ReadFile(static_cast<HANDLE>(handle_), buffer, static_cast<DWORD>(count), &got, &at)) {
        // A read at or beyond the real end is reported as 0 bytes, not as an error.
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    bytesFetched_ += got;
    return static_cast<std::int32_t>(got);
}

// Clears the length even when nothing is open. The counters are kept, so they can still be queried
// after closing.
bool FileSource::Close() {
    size_ = 0;
    if (handle_ == nullptr) {
        return true;
    }
    const bool closed = CloseHandle(static_cast<HANDLE>(handle_)) != 0;
    handle_ = nullptr;
    return closed;
}

#else

bool FileSource::IsOpen() const {
    return fd_ >= 0;
}

bool FileSource::Open(const std::string& path) {
    Close();
    // Non-blocking, so that a FIFO or device named like an audio file cannot stall the open;
    // anything but a regular file is refused right after.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    // fstat tests the descriptor that was actually opened, not the path again, so the regular-file
    // and size checks apply to the very file that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSize) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<std::int32_t>(st.st_size);
    bytesFetched_ = 0;
    fetches_ = 0;
    return true;
}

std::int32_t FileSource::ReadAt(std::int32_t offset, void* buffer, std::int32_t count) {
    if (!IsOpen() || offset < 0 || count < 0) {
        return -1;
    }
    // Nothing at or beyond the length taken at opening, even when the file has grown since.
    count =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{size_} - offset, 0, count));
    auto* out = static_cast<unsigned char*>(buffer);
    std::int32_t total = 0;
    // pread takes its own offset and leaves the descriptor's position alone. Each attempt counts
    // as a fetch, including one interrupted by EINTR and retried.
    while (total < count) {
        ++fetches_;
        const ssize_t got = ::pread(fd_, out + total, static_cast<size_t>(count - total),
                                    static_cast<off_t>(offset) + total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // On a failed read, bytes already read in earlier rounds are not added to
            // bytesFetched_.
            return -1;
        }
        if (got == 0) {
            break; // the file has shrunk
        }
        total += static_cast<std::int32_t>(got);
    }
    bytesFetched_ += total;
    return total;
}

bool FileSource::Close() {
    size_ = 0;
    if (fd_ < 0) {
        return true;
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
}

#endif

} // namespace mirelvo::platform
