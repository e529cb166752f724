// SPDX-License-Identifier: MIT
// Files built to make the readers work hard: size fields that claim far more than the file
// holds, a frame search over bytes that all look like sync, files of zeros. The work per file
// stays bounded: a whole lookup reads a few windows of the file, whatever its fields claim.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/FileImage.h"
#include "readers/ID3v1.h"
#include "readers/ID3v2.h"
#include "readers/MPEGaudio.h"
#include "support/AudioFiles.h"
#include "support/TagBytes.h"
#include "support/TestFiles.h"

namespace mirelvo {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::Fill;
using test::Frame3;
using test::Latin1;
using test::TempDir;

// A version 2.3 tag header whose four size bytes are given as they are.
std::string Header(std::string_view sizeBytes) {
    return "ID3\x03\x00\x00"s + std::string(sizeBytes);
}

struct HostileCase {
    const char* name;
    std::function<std::string()> bytes;
    std::int64_t size; // the file's length; bytes past those given read as zeros (sparse)
};

const HostileCase kCases[] = {
    // Size bytes at their full value claim about 535 MB.
    {"TagClaimsFarMoreThanTheFile",
     [] {
         return Header(Bytes({0xFF, 0xFF, 0xFF, 0xFF})) + Frame3("TIT2", Latin1("T"));
     },
     20000},
    {"FrameClaims2GiB",
     [] {
         return Header(test::Syncsafe32(5000)) + "TIT2"s + Bytes({0x7F, 0xFF, 0xFF, 0xFF, 0, 0}) +
                Latin1("Title") + test::FrameStream(20000);
     },
     40000},
    {"ShortFrameAfterAHugeOne",
     [] {
         return Header(test::Syncsafe32(5000)) + Frame3("TPE1", Latin1("A")) + "TIT2"s +
                Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0}) + Latin1("Title");
     },
     30000},
    {"OneMegabyteOfFF", [] { return Fill(1 << 20, '\xFF'); }, 1 << 20},
    {"SparseZerosOf100MB", [] { return std::string("\0", 1); }, 100 << 20},
    {"SyncEverywhereBetweenFrames",
     [] {
         std::string bytes = test::FrameStream(200000);
         for (std::size_t i = 2; i < bytes.size(); i += 417) {
             bytes[i - 1] = '\xFF';
         }
         return bytes;
     },
     200000},
};

class HostileFileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFileTest, LookupReadsAFewWindowsWhateverTheFieldsClaim) {
    const TempDir dir;
    const std::string head = GetParam().bytes();
    const auto size = static_cast<std::uintmax_t>(GetParam().size);
    const std::string path = head.size() >= size ? dir.Write("hostile.mp3", head.substr(0, size))
                                                 : dir.WriteSparse("hostile.mp3", size, head, "");
    platform::FileImage image;
    ASSERT_TRUE(image.Open(path));
    TMPEGaudio mpeg;
    TID3v2 id3v2;
    TID3v1 id3v1;
    mpeg.ReadFromFile(image);
    id3v2.ReadFromFile(image);
    id3v1.ReadFromFile(image);
    // Head, tail, the analyser's second block halfway in, and a window of the tag walk.
    EXPECT_LE(image.Fetches(), 6);
    EXPECT_LE(image.BytesFetched(), 6 * platform::FileImage::kWindowSize);
}

INSTANTIATE_TEST_SUITE_P(HostileFiles, HostileFileTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirelvo
