// SPDX-License-Identifier: MIT
// Fuzz target: the MPEG audio analyser on an arbitrary file, read by path, through a file image
// and from memory, with the same results each way; and its block routines on the input itself
// as a block of any length.
#include "ReaderState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirelvo;
    fuzz::Inputs inputs(data, size);
    TMPEGaudio analyser;
    inputs.Compare(
        [&](auto& file) {
            const bool ok = analyser.ReadFromFile(file);
            return fuzz::State(ok, analyser);
        },
        "analyses");

    const mpeg::Block block(data, size);
    mpeg::VBRData vbr;
    (void)mpeg::FindFrame(block, vbr);
    (void)mpeg::FindVendorID(block,
                             size > 2 ? static_cast<std::uint16_t>(data[0] << 8 | data[1]) : 0);
    for (std::uint16_t index : {std::uint16_t{0}, static_cast<std::uint16_t>(size)}) {
        mpeg::FindVBR(index, block, vbr);
        mpeg::GetXingInfo(index, block, vbr);
        mpeg::GetFhGInfo(index, block, vbr);
        (void)mpeg::ValidFrameAt(index, block);
        (void)mpeg::IsXing(index, block);
    }
    return 0;
}
