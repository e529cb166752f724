// SPDX-License-Identifier: MIT
// Fuzz target: both tag readers on an arbitrary file, read by path, through a file image and
// from memory, with the same results each way.
#include "ReaderState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirelvo;
    fuzz::Inputs inputs(data, size);
    TID3v1 v1;
    TID3v2 v2;
    inputs.Compare(
        [&](auto& file) {
            const bool ok = v1.ReadFromFile(file);
            if (ok && !v1.TagFound() && v1.GenreNumber() != 255) {
                std::abort();
            }
            return fuzz::State(ok, v1);
        },
        "ID3v1 reads");
    inputs.Compare(
        [&](auto& file) {
            const bool ok = v2.ReadFromFile(file);
            if (v2.TagSize() < 0 || static_cast<std::size_t>(v2.TagSize()) > size) {
                std::abort();
            }
            return fuzz::State(ok, v2);
        },
        "ID3v2 reads");
    return 0;
}
