// SPDX-License-Identifier: MIT
// A file opened once and read in a few windows that serve every reader of it.
#include "platform/FileImage.h"

#include <algorithm>
#include <cstring>

namespace mirelvo::platform {

FileImage::FileImage() {
    for (Window& window : windows_) {
        window.bytes = std::make_unique<unsigned char[]>(kWindowSize);
    }
}

void FileImage::Forget() {
    for (Window& window : windows_) {
        window.start = 0;
        window.length = 0;
        window.lastUse = 0;
    }
    clock_ = 0;
}

bool FileImage::Open(const std::string& path) {
    Forget();
    return file_.Open(path);
}

bool FileImage::Close() {
    Forget();
    return file_.Close();
}

FileImage::Window* FileImage::Holding(std::int32_t offset, std::int32_t count) {
    for (Window& window : windows_) {
        if (window.lastUse != 0 && offset >= window.start &&
            std::int64_t{offset} + count <= std::int64_t{window.start} + window.length) {
            return &window;
        }
    }
    return nullptr;
}

FileImage::Window& FileImage::LeastRecentlyUsed() {
    return *std::min_element(
        windows_.begin(), windows_.end(),
        [](const Window& a, const Window& b) { return a.lastUse < b.lastUse; });
}

std::int32_t FileImage::ReadAt(std::int32_t offset, void* buffer, std::int32_t count) {
    if (!IsOpen() || offset < 0 || count < 0) {
        return -1;
    }
    const std::int64_t size = Size();
    const auto wanted =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(size - offset, 0, count));
    if (wanted == 0) {
        return 0;
    }
    Window* window = Holding(offset, wanted);
    if (window == nullptr) {
        if (wanted > kWindowSize) {
            return file_.ReadAt(offset, buffer, wanted);
        }
        window = &LeastRecentlyUsed();
        // A window that would run past the end of the file ends there instead, so that it
        // holds the tail: the ID3v1 tag and the audio before it.
        const auto start = static_cast<std::int32_t>(
            std::max<std::int64_t>(0, std::min<std::int64_t>(offset, size - kWindowSize)));
        const auto length =
            static_cast<std::int32_t>(std::min<std::int64_t>(size - start, kWindowSize));
        const std::int32_t got = file_.ReadAt(start, window->bytes.get(), length);
        if (got < 0) {
            // The failure may lie in bytes that were not asked for.
            window->lastUse = 0;
            return file_.ReadAt(offset, buffer, wanted);
        }
        window->start = start;
        window->length = got;
    }
    window->lastUse = ++clock_;
    // A file that shrank since it was opened leaves the window short of the request.
    const auto held = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{window->start} + window->length - offset, 0, wanted));
    std::memcpy(buffer, window->bytes.get() + (offset - window->start),
                static_cast<std::size_t>(held));
    return held;
}

} // namespace mirelvo::platform
