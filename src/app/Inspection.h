// SPDX-License-Identifier: MIT
// Reads one file with each reader on its own, as the converter calls them, to show the results.
#pragma once

#include <memory>
#include <string>

#include "app/Conversao.h"

#include "readers/ID3v1.h"
#include "readers/ID3v2.h"
#include "readers/MPEGaudio.h"

namespace mirelvo {

// Owns one reader of each kind and reuses them for every file it is given.
class Inspector {
public:
    Inspector();

    // Runs every reader's ReadFromFile on the file; each starts from its reset state.
    void Inspect(const std::string& FileName);

    bool ID3v1Read() const { return id3v1Read_; }
    const TID3v1& ID3v1() const { return id3v1_; }
    bool ID3v2Read() const { return id3v2Read_; }
    const TID3v2& ID3v2() const { return id3v2_; }
    bool MPEGRead() const { return mpegRead_; }
    const TMPEGaudio& MPEG() const { return mpeg_; }
    // The tag lookup as a conversion makes it, its fields emptied first.
    const Conversor& Lookup() const { return lookup_; }

private:
    TID3v1 id3v1_;
    TID3v2 id3v2_;
    TMPEGaudio mpeg_;
    bool id3v1Read_ = false;
    bool id3v2Read_ = false;
    bool mpegRead_ = false;
    std::unique_ptr<SistemaDeArquivos> disco_;
    Conversor lookup_;
};

} // namespace mirelvo
