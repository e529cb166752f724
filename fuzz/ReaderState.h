// SPDX-License-Identifier: MIT
// Fuzz support: everything the readers offer after a read, as text, so that two reads of the
// same bytes can be compared; and the input as the three kinds of file the readers take.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "FuzzFile.h"
#include "platform/ByteSource.h"
#include "platform/FileImage.h"
#include "readers/ID3v1.h"
#include "readers/ID3v2.h"
#include "readers/MPEGaudio.h"

namespace mirelvo::fuzz {

inline std::string State(bool ok, const TID3v1& tag) {
    std::ostringstream out;
    out << ok << tag.TagFound() << int{tag.TagVersion()} << '|' << tag.Title() << '|'
        << tag.Artist() << '|' << tag.Album() << '|' << tag.Year() << '|' << tag.Comment() << '|'
        << int{tag.TrackNumber()} << '|' << int{tag.GenreNumber()} << '|' << tag.Genre();
    return out.str();
}

inline std::string State(bool ok, const TID3v2& tag) {
    std::ostringstream out;
    out << ok << tag.TagFound() << int{tag.MajorVersion()} << '|' << tag.TagSize() << '|'
        << tag.TrackNumber();
    for (const std::string* text :
         {&tag.Title(), &tag.Artist(), &tag.Album(), &tag.TrackText(), &tag.Year(), &tag.Genre(),
          &tag.Comment(), &tag.Composer(), &tag.EncodedBy(), &tag.Copyright(), &tag.Language(),
          &tag.UrlLink()}) {
        out << '|' << *text;
    }
    for (const std::string& text : tag.ExtraFrames()) {
        out << '|' << text;
    }
    return out.str();
}

inline std::string State(bool ok, const TMPEGaudio& audio) {
    const mpeg::FrameInfo& f = audio.FirstFrame();
    const mpeg::VBRData& v = audio.VBRHeader();
    std::ostringstream out;
    out << ok << '|' << audio.FileSize() << '|' << audio.VendorID() << '|' << v.Present
        << std::string(v.Signature.data(), 4) << v.FrameCount << ',' << v.ByteCount << ','
        << int{v.Quality} << v.VendorText << '|' << f.Located << f.Offset << ',' << f.FrameBytes
        << f.XingFrame << std::string(f.HeaderBytes.begin(), f.HeaderBytes.end()) << int{f.Version}
        << int{f.Layer} << f.CRCProtected << f.BitRateIndex << ',' << f.SampleRateIndex << f.Padded
        << f.PrivateFlag << int{f.ChannelMode} << int{f.ModeExtension} << f.Copyrighted
        << f.Original << int{f.Emphasis} << '|' << audio.BitRate() << '|'
        << std::bit_cast<std::uint64_t>(audio.Duration()) << '|' << audio.Valid() << '|'
        << State(true, audio.ID3v2Reader()) << '|' << State(true, audio.ID3v1Reader());
    return out.str();
}

// Stops the run when two reads of the same bytes disagree.
inline void ExpectSame(const std::string& a, const std::string& b, const char* what) {
    if (a != b) {
        std::fprintf(stderr, "%s differ:\n  %s\n  %s\n", what, a.c_str(), b.c_str());
        std::abort();
    }
}

// The input as a file on disk, as an image of that file, and as bytes in memory: the three
// kinds of file that a reader may be given. Reading each must give the same results.
class Inputs {
public:
    Inputs(const std::uint8_t* data, std::size_t size)
        : path_(WriteScratch(data, size)), memory_({data, size}) {}

    // Reads the input with `read(file)` for each kind of file and stops the run when the
    // results differ; `read` returns the reader's state as text.
    template <typename Read> void Compare(Read read, const char* what) {
        const std::string byPath = read(path_);
        static platform::FileImage image; // allocated once, like a long-lived lookup's
        image.Open(path_);
        const std::string throughImage = read(image);
        image.Close();
        const std::string inMemory = read(memory_);
        ExpectSame(byPath, throughImage, what);
        ExpectSame(byPath, inMemory, what);
    }

    const std::string& Path() const { return path_; }
    platform::MemorySource& Memory() { return memory_; }

private:
    const std::string& path_;
    platform::MemorySource memory_;
};

} // namespace mirelvo::fuzz
