// SPDX-License-Identifier: MIT
// Fuzz target: both tag readers on an arbitrary file.
#include "FuzzFile.h"
#include "readers/ID3v1.h"
#include "readers/ID3v2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = mirelvo::fuzz::WriteScratch(data, size);
    mirelvo::TID3v1 v1;
    mirelvo::TID3v2 v2;
    if (v1.ReadFromFile(path) && !v1.TagFound() && v1.GenreNumber() != 255) {
        std::abort();
    }
    v2.ReadFromFile(path);
    if (v2.TagSize() < 0 || static_cast<std::size_t>(v2.TagSize()) > size) {
        std::abort();
    }
    return 0;
}
