// SPDX-License-Identifier: MIT
// One real file opened by path as a byte source: the operating system's side of file reading.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ByteSource.h"

namespace mirelvo::platform {

// A file opened for reading only while other programs may go on reading and writing it. Only a
// regular file (links followed) below 2 GiB opens; a FIFO or a device never blocks the open.
// The file is closed by Close() or, on every other path, by the destructor.
class FileSource final : public ByteSource {
public:
    FileSource() = default;
    ~FileSource() override;

    // Opens the file at the path (the file system's bytes as given), closing any file opened
    // before; takes its length.
    bool Open(const std::string& path);
    bool IsOpen() const override;
    std::int32_t Size() const override { return size_; }
    // A short read before the length taken at opening is read on until that length or the
    // real end of the file.
    std::int32_t ReadAt(std::int32_t offset, void* buffer, std::int32_t count) override;
    // Closes the file; false when closing failed. Closing a file that is not open succeeds.
    bool Close();

    // Bytes delivered by the operating system, and reads asked of it, since the file was opened.
    std::int64_t BytesFetched() const { return bytesFetched_; }
    std::int64_t Fetches() const { return fetches_; }

private:
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::int32_t size_ = 0;
    std::int64_t bytesFetched_ = 0;
    std::int64_t fetches_ = 0;
};

} // namespace mirelvo::platform
