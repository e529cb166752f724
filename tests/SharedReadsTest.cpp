// SPDX-License-Identifier: MIT
// The readers of one lookup sharing one file image: the same results as their own reads of the
// file, one read of its head and one of its tail, and no harm from a file that changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ByteSource.h"
#include "platform/FileImage.h"
#include "readers/ID3v1.h"
#include "readers/ID3v2.h"
#include "readers/MPEGaudio.h"
#include "support/TagBytes.h"
#include "support/TestFiles.h"

namespace mirelvo {
namespace {

using test::BigEndian32;
using test::Bytes;
using test::Fill;
using test::Frame2;
using test::Frame3;
using test::Frame4;
using test::HaveProgram;
using test::Latin1;
using test::ReadAll;
using test::ShellQuote;
using test::Syncsafe32;
using test::TempDir;

// ---- Everything the readers offer, as text ---------------------------------------------------

std::string Describe(bool ok, const TID3v1& tag) {
    // Every field is written out, so two lookups compare equal as text only if the readers agree
    // on all of them.
    std::ostringstream out;
    out << "ok=" << ok << " found=" << tag.TagFound() << " version=" << int{tag.TagVersion()}
        << " title=[" << tag.Title() << "] artist=[" << tag.Artist() << "] album=[" << tag.Album()
        << "] year=[" << tag.Year() << "] comment=[" << tag.Comment()
        << "] track=" << int{tag.TrackNumber()} << " genre=" << int{tag.GenreNumber()};
    return out.str();
}

std::string Describe(bool ok, const TID3v2& tag) {
    std::ostringstream out;
    // After the fixed fields, each text field appears in brackets. This keeps an empty field
    // visible and marks where one field ends and the next begins.
    out << "ok=" << ok << " found=" << tag.TagFound() << " version=" << int{tag.MajorVersion()}
        << " size=" << tag.TagSize() << " track=" << tag.TrackNumber();
    for (const std::string* text :
         {&tag.Title(), &tag.Artist(), &tag.Album(), &tag.TrackText(), &tag.Year(), &tag.Genre(),
          &tag.Comment(), &tag.Composer(), &tag.EncodedBy(), &tag.Copyright(), &tag.Language(),
          &tag.UrlLink()}) {
        out << " [" << *text << "]";
    }
    for (const std::string& text : tag.ExtraFrames()) {
        out << " [" << text << "]";
    }
    return out.str();
}

std::string Describe(bool ok, const TMPEGaudio& audio) {
    const mpeg::FrameInfo& f = audio.FirstFrame();
    const mpeg::VBRData& v = audio.VBRHeader();
    std::ostringstream out;
    // Seventeen significant digits are enough to tell any two doubles apart, so even a tiny
    // difference in Duration makes the results differ.
    out.precision(17);
    out << "ok=" << ok << " size=" << audio.FileSize() << " vendor=[" << audio.VendorID()
        << "] vbr=" << v.Present << "," << std::string(v.Signature.data(), 4) << "," << v.FrameCount
        << "," << v.ByteCount << "," << int{v.Quality} << ",[" << v.VendorText
        << "] frame=" << f.Located << "," << f.Offset << "," << f.FrameBytes << "," << f.XingFrame
        << "," << std::string(f.HeaderBytes.begin(), f.HeaderBytes.end()) << "," << int{f.Version}
        << "," << int{f.Layer} << "," << f.CRCProtected << "," << f.BitRateIndex << ","
        << f.SampleRateIndex << "," << f.Padded << "," << f.PrivateFlag << "," << int{f.ChannelMode}
        << "," << int{f.ModeExtension} << "," << f.Copyrighted << "," << f.Original << ","
        << int{f.Emphasis} << " rate=" << audio.BitRate() << " duration=" << audio.Duration()
        << " valid=" << audio.Valid() << " own ID3v2: " << Describe(true, audio.ID3v2Reader())
        << " own ID3v1: " << Describe(true, audio.ID3v1Reader());
    return out.str();
}

// The three readers as the tag lookup uses them, one after another on one file.
struct Readers {
    // The same Readers object is reused across lookups, so a reader that kept state from an
    // earlier file would make the results differ.
    TMPEGaudio mpeg;
    TID3v2 id3v2;
    TID3v1 id3v1;
};

struct Results {
    std::string mpeg, id3v2, id3v1;
    // Results compare field by field, which lets EXPECT_EQ compare whole lookups.
    friend bool operator==(const Results&, const Results&) = default;
};

// GoogleTest calls this to print Results in a failure message, one reader per line.
void PrintTo(const Results& r, std::ostream* out) {
    *out << "\n  MPEG:  " << r.mpeg << "\n  ID3v2: " << r.id3v2 << "\n  ID3v1: " << r.id3v1;
}

// `File` is a path, a FileImage or a MemorySource, each passed to the matching ReadFromFile
// overload. The readers run in the order MPEG, ID3v2, ID3v1, which is the order whose shared reads
// are being measured.
template <typename File> Results Lookup(Readers& readers, File& file) {
    Results results;
    const bool mpegRead = readers.mpeg.ReadFromFile(file);
    results.mpeg = Describe(mpegRead, readers.mpeg);
    const bool id3v2Read = readers.id3v2.ReadFromFile(file);
    results.id3v2 = Describe(id3v2Read, readers.id3v2);
    const bool id3v1Read = readers.id3v1.ReadFromFile(file);
    results.id3v1 = Describe(id3v1Read, readers.id3v1);
    return results;
}

Results ByPath(Readers& readers, const std::string& path) {
    // The readers open and read the file on their own, which makes this the reference result.
    return Lookup(readers, path);
}

// The image is opened for the lookup and closed after it; a file that does not open leaves it
// closed, and the readers then see a file that does not open.
Results ThroughImage(Readers& readers, platform::FileImage& image, const std::string& path) {
    // The result of Open is ignored on purpose.
    image.Open(path);
    Results results = Lookup(readers, image);
    // Closing here lets the next call reopen the same image.
    image.Close();
    return results;
}

Results ThroughMemory(Readers& readers, const std::string& bytes) {
    // The view points into `bytes`, which outlives it for the whole lookup.
    platform::MemorySource memory(
        {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    return Lookup(readers, memory);
}

// ---- Hand-built files ------------------------------------------------------------------------

// MPEG 1 Layer III, 128 kbit/s, 44100 Hz: frames of 417 bytes.
const std::string kHeader128 = Bytes({0xFF, 0xFB, 0x90, 0x00});
// For MPEG 1 Layer III the frame length is 144 * bitrate / sample rate, plus one byte if padded.
// Here 144 * 128000 / 44100 = 417.96, which rounds down to 417 without padding.
constexpr std::size_t kFrame128 = 417;

std::string CBRStream(std::size_t size) {
    std::string stream;
    while (stream.size() < size) {
        // Each frame is the 4-byte header followed by 413 filler bytes. The last frame is cut off
        // by the resize below.
        stream += kHeader128 + Fill(kFrame128 - 4, '\x33');
    }
    stream.resize(size);
    // A stream of 8 bytes or fewer is left as plain frame bytes. A longer one has its last eight
    // bytes replaced with a text marker.
    if (size > 8) {
        stream.replace(size - 8, 8, "LAME3.99");
    }
    return stream;
}

std::string XingStream(std::size_t size) {
    std::string stream = CBRStream(size);
    // The Xing header follows the 32 zeroed bytes after the frame header. Its flags value 3
    // announces both a frame count and a byte count: 500 frames of 417 bytes make 208500 bytes,
    // the stream's own length.
    const std::string xing = "Xing" + BigEndian32(3) + BigEndian32(500) + BigEndian32(208500);
    stream.replace(4, 32, Fill(32));
    stream.replace(36, xing.size(), xing);
    return stream;
}

// A tag of the given version whose frames are followed by zero padding up to `size` bytes.
std::string Tag(int version, const std::string& frames, std::size_t size, int flags = 0) {
    // `size` counts the 10-byte header, while the size field does not. Tag(3, f, 2048) therefore
    // writes a body of 2038 bytes. When the frames do not fit in `size`, the body is just the
    // frames, with no padding.
    const std::size_t body = std::max(size, frames.size() + 10) - 10;
    return "ID3" + Bytes({version, 0, flags}) + Syncsafe32(static_cast<std::uint32_t>(body)) +
           frames + Fill(body - frames.size());
}

std::string Utf16(std::u16string_view text) {
    // The leading 1 selects UTF-16 with a byte-order mark, and FF FE marks little-endian units.
    // The units are written low byte first and end with a two-byte terminator.
    std::string bytes = Bytes({1, 0xFF, 0xFE});
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes + Bytes({0, 0});
}

std::string ID3v1Tag(std::string_view title, std::string_view artist, int genre) {
    // The parts add up to 128 bytes: 3 + 30 + 30 + 30 + 4 + 28 + 1 + 1 + 1. The zero byte before 7
    // marks the next byte as a track number. Title and artist must be at most 30 bytes each, or
    // the unsigned fill count wraps around.
    return "TAG" + std::string(title) + Fill(30 - title.size()) + std::string(artist) +
           Fill(30 - artist.size()) + Fill(30, ' ') + "1999" + Fill(28) + Bytes({0, 7, genre});
}

std::string Frames3() {
    // The COMM body is encoding 0, language "eng", description "d" with its terminator, and then
    // the text "hello".
    return Frame3("TIT2", Latin1("Song")) + Frame3("TPE1", Latin1("Band")) +
           Frame3("TCON", Latin1("(17)Rock")) + Frame3("TRCK", Latin1("5/12")) +
           Frame3("COMM", Bytes({0}) + "engd" + Bytes({0}) + "hello");
}

struct HandBuiltCase {
    const char* name;
    std::function<std::string()> bytes;
};

void PrintTo(const HandBuiltCase& c, std::ostream* out) {
    *out << c.name;
}

// Each case builds its bytes on demand, when the test runs.
const HandBuiltCase kHandBuilt[] = {
    {"Empty", [] { return std::string(); }},
    {"NineBytes", [] { return std::string("ID3\x03\0\0\0\0", 9); }},
    {"OneByteShortOfAnID3v1Tag", [] { return "TAG" + Fill(124, 'x'); }},
    {"OnlyAnID3v1Tag", [] { return ID3v1Tag("T", "A", 3); }},
    {"CBRNoTags", [] { return CBRStream(200000); }},
    {"CBRBothTags",
     [] { return Tag(3, Frames3(), 2048) + CBRStream(200000) + ID3v1Tag("T1", "A1", 17); }},
    {"CBRID3v1Only", [] { return CBRStream(200000) + ID3v1Tag("Title", "Artist", 200); }},
    {"XingVBRTagged", [] { return Tag(3, Frames3(), 1024) + XingStream(208500); }},
    {"ID3v24Utf16",
     [] {
         return Tag(4,
                    Frame4("TIT2", Utf16(u"Canção")) + Frame4("TPE1", Utf16(u"Ærø")) +
                        Frame4("TCON", Latin1("Jazz")),
                    600) +
                CBRStream(100000);
     }},
    {"ID3v22",
     [] {
         return Tag(2, Frame2("TT2", Latin1("Old")) + Frame2("TP1", Latin1("Timer")), 300) +
                CBRStream(100000);
     }},
    // A frame that crosses the end of the first window, and a tag that ends in the second.
    {"TagAcrossWindows",
     [] {
         return Tag(3,
                    Frame3("TIT2", Latin1("Before")) + Frame3("APIC", Fill(8170, '\x01')) +
                        Frame3("TPE1", Latin1("After")) + Frame3("TALB", Latin1(Fill(600, 'a'))),
                    12000) +
                CBRStream(100000) + ID3v1Tag("T", "A", 1);
     }},
    // A picture far larger than the windows, with frames after it.
    {"TagWithALargePicture",
     [] {
         return Tag(3,
                    Frame3("TIT2", Latin1("Cover")) + Frame3("APIC", Fill(300000, '\x02')) +
                        Frame3("TPE1", Latin1("Painter")),
                    302000) +
                CBRStream(300000);
     }},
    {"SkippedFrameAndExtendedHeader",
     [] {
         return Tag(3, Frame3("TIT2", Latin1("Hidden"), 0x80) + Frame3("TPE1", Latin1("Seen")),
                    500) +
                Tag(3, Frames3(), 500, 0x40) + CBRStream(50000);
     }},
    {"TagLongerThanTheFile", [] { return Tag(3, Frames3(), 100000).substr(0, 5000); }},
    {"FooterFlag",
     [] { return Tag(4, Frame4("TIT2", Latin1("F")), 400, 0x10) + CBRStream(50000); }},
    {"CBRShorterThanTheMarkBlock", [] { return CBRStream(3000); }},
    {"ZerosSearchedTwice", [] { return Fill(100000); }},
    {"AllFF", [] { return Fill(70000, '\xFF'); }},
    {"FramesOnlyHalfwayIn", [] { return Fill(60000) + CBRStream(60000); }},
};

class HandBuiltFileTest : public ::testing::TestWithParam<HandBuiltCase> {};

TEST_P(HandBuiltFileTest, SharedImageGivesTheReadersOwnResults) {
    TempDir dir;
    // The bytes are built once, so the file and the memory source hold identical data.
    const std::string bytes = GetParam().bytes();
    const std::string path = dir.Write("file.mp3", bytes);
    Readers plain;
    Readers shared;
    platform::FileImage image;
    const Results expected = ByPath(plain, path);
    EXPECT_EQ(ThroughImage(shared, image, path), expected);
    // The shared readers were already used for the image lookup, so this also checks that a reader
    // which read another source first starts afresh.
    EXPECT_EQ(ThroughMemory(shared, bytes), expected);
    // Readers that read another file before start afresh.
    EXPECT_EQ(ThroughImage(shared, image, path), expected);
}

// Test names come from the case names, so these must be unique and valid in a test name.
INSTANTIATE_TEST_SUITE_P(SharedReads, HandBuiltFileTest, ::testing::ValuesIn(kHandBuilt),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SharedReads, FilesThatDoNotOpenAreUnreadableEitherWay) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "folder.mp3");
    std::filesystem::create_symlink(dir.File("nowhere"), dir.Path() / "broken.mp3");
    // 0x80000000 bytes is 2 GiB, one past the largest size that opens. The sparse file still
    // carries "ID3" and "TAG" text, which the readers must never reach.
    const std::string huge = dir.WriteSparse("huge.mp3", 0x80000000, "ID3", "TAG");
    Readers plain;
    Readers shared;
    platform::FileImage image;
    for (const std::string& path :
         {dir.File("missing.mp3"), dir.File("folder.mp3"), dir.File("broken.mp3"), huge}) {
        SCOPED_TRACE(path);
        const Results expected = ByPath(plain, path);
        EXPECT_EQ(ThroughImage(shared, image, path), expected);
        // Every one of these paths must leave the MPEG reader reporting failure.
        EXPECT_EQ(expected.mpeg.substr(0, 5), "ok=0 ");
    }
}

// ---- Real files: made by lame and twolame, tagged by Debian's taggers ------------------------

// Two tones, 16-bit signed little-endian stereo at 44100 Hz.
std::string Signal(double seconds) {
    std::string pcm;
    // Three seconds give 132300 sample frames.
    const auto frames = static_cast<int>(44100 * seconds);
    for (int i = 0; i < frames; ++i) {
        const double t = i / 44100.0;
        // The peak is at most 9000 + 4000 = 13000, well inside the 16-bit range, so the conversion
        // to int16 cannot overflow.
        const double value = 9000 * std::sin(2 * std::numbers::pi * 440 * t) +
                             4000 * std::sin(2 * std::numbers::pi * 1250 * t);
        // The value goes through int16 to keep its two's-complement bit pattern, then is split
        // into a low and a high byte.
        const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
        for (int channel = 0; channel < 2; ++channel) {
            pcm += static_cast<char>(sample & 0xFF);
            pcm += static_cast<char>(sample >> 8);
        }
    }
    return pcm;
}

// Writes an ID3v2.3 tag with 16-bit texts through mutagen's API.
constexpr std::string_view kMutagenUtf16 = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TCON
tag = ID3()
tag.add(TIT2(encoding=1, text=sys.argv[1]))
tag.add(TPE1(encoding=1, text=sys.argv[2]))
tag.add(TCON(encoding=1, text='Fado'))
tag.save(sys.argv[3], v2_version=3)
)";

// In a tagger's command line: the mutagen script above, and a 30 KB picture.
constexpr std::string_view kMutagen = "MUTAGEN";
constexpr std::string_view kCover = "COVER";

struct RealCase {
    const char* name;
    const char* encoder; // command line before the input and output files
    const char* tagger;  // command line before the file; empty for none
    // Image limits are checked against this count.
    int maxFetches;      // reads of the file that one lookup may make through the image
};

void PrintTo(const RealCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr const char* kLameCBR = "lame --quiet -r -s 44.1 --bitwidth 16 --little-endian -b 128";
constexpr const char* kLameVBR = "lame --quiet -r -s 44.1 --bitwidth 16 --little-endian -V 2";
constexpr const char* kTwoLame = "twolame --quiet -r -s 44100 -N 2 -b 192";

// Tags of a few kilobytes: the head window holds the tag and the first audio block, so a lookup
// reads the file twice, once at each end. A cover picture of 30 KB moves the audio further in.
const RealCase kReal[] = {
    {"LameCBR", kLameCBR, "", 2},
    {"LameVBR", kLameVBR, "", 2},
    {"TwoLame", kTwoLame, "", 2},
    {"LameCBRId3v2Tool", kLameCBR, "id3v2 -t 'A Title' -a 'An Artist' -g 17", 2},
    {"LameVBRId3v2Tool", kLameVBR, "id3v2 -t 'A Title' -a 'An Artist' -A Album -y 2001", 2},
    {"LameCBREyeD3", kLameCBR, "eyeD3 --no-config -Q -t 'Eye Title' -a 'Eye Artist' -G Rock", 2},
    {"LameVBREyeD3V23", kLameVBR, "eyeD3 --no-config -Q --to-v2.3 -t 'T 2.3' -a 'A 2.3'", 2},
    {"LameCBRMid3v2", kLameCBR, "mid3v2 -t 'Mid Title' -a 'Mid Artist' -g Pop", 2},
    {"TwoLameMutagenUtf16", kTwoLame, "MUTAGEN 'Título' 'Ärtist'", 2},
    {"LameCBREyeD3Cover", kLameCBR,
     "eyeD3 --no-config -Q -t Covered -a Artist --add-image=COVER:FRONT_COVER", 4},
};

class RealFileTest : public ::testing::TestWithParam<RealCase> {
protected:
    // One directory serves the whole suite, so the raw signal is written once and shared by every
    // case.
    static void SetUpTestSuite() { dir_ = std::make_unique<TempDir>(); }
    static void TearDownTestSuite() { dir_.reset(); }

    // The program that a command line runs.
    static std::string ProgramOf(std::string_view command) {
        const std::string first(command.substr(0, command.find(' ')));
        // Whether mutagen is present is judged by whether mid3v2 can be found.
        return first == kMutagen ? "mid3v2" : first;
    }

    // A file that the encoder made and the tagger tagged; empty when a program is missing.
    static std::string Make(const RealCase& c) {
        // A case whose encoder, or non-empty tagger, cannot be found yields an empty path, and the
        // test skips.
        if (!HaveProgram(ProgramOf(c.encoder)) ||
            (*c.tagger != '\0' && !HaveProgram(ProgramOf(c.tagger)))) {
            return {};
        }
        const std::string raw = dir_->File("signal.raw");
        if (!std::filesystem::exists(raw)) {
            dir_->Write("signal.raw", Signal(3.0));
        }
        const std::string path = dir_->File(std::string(c.name) + ".mp3");
        // A failed encode is recorded, but the path is still returned, so the test then reports
        // the broken file.
        EXPECT_TRUE(test::Run(std::string(c.encoder) + " " + ShellQuote(raw) + " " +
                              ShellQuote(path) + " >/dev/null 2>&1"));
        std::string command = c.tagger;
        if (command.starts_with(kMutagen)) {
            // The script's arguments follow in the command: title, artist, and the file appended
            // below, which becomes argv[3].
            command.replace(0, kMutagen.size(), "/usr/bin/python3 -c " + ShellQuote(kMutagenUtf16));
        }
        if (const auto at = command.find(kCover); at != std::string::npos) {
            // The picture is 4 marker bytes plus 30000 filler bytes, 30004 bytes in all, written
            // fresh for each case that asks for it.
            const std::string picture =
                dir_->Write("cover.jpg", Bytes({0xFF, 0xD8, 0xFF, 0xE0}) + Fill(30000, '\x42'));
            command.replace(at, kCover.size(), picture);
        }
        if (!command.empty()) {
            // The UTF-8 locale lets the taggers read the non-ASCII titles in their arguments as
            // UTF-8.
            EXPECT_TRUE(test::Run("LC_ALL=C.UTF-8 " + command + " " + ShellQuote(path) +
                                  " >/dev/null 2>&1"))
                << command;
        }
        return path;
    }

    static std::unique_ptr<TempDir> dir_;
};

std::unique_ptr<TempDir> RealFileTest::dir_;

TEST_P(RealFileTest, SharedImageGivesTheReadersOwnResultsFromTwoReads) {
    const std::string path = Make(GetParam());
    if (path.empty()) {
        GTEST_SKIP() << "an encoder or tagger is not installed";
    }
    Readers plain;
    Readers shared;
    platform::FileImage image;
    const Results expected = ByPath(plain, path);
    // The generated file must be valid audio, or the comparison below would only compare failures.
    EXPECT_TRUE(plain.mpeg.Valid()) << expected.mpeg;

    ASSERT_TRUE(image.Open(path));
    EXPECT_EQ(Lookup(shared, image), expected);
    // Both the number of fetches and their total bytes are bounded. A lookup that re-read the file
    // in many small pieces would break the first bound even if it stayed under the second.
    EXPECT_LE(image.Fetches(), GetParam().maxFetches);
    EXPECT_LE(image.BytesFetched(), GetParam().maxFetches * platform::FileImage::kWindowSize);
    image.Close();
    // The same file read fully into memory must give the same results as the plain lookup.
    EXPECT_EQ(ThroughMemory(shared, ReadAll(path)), expected);
}

INSTANTIATE_TEST_SUITE_P(SharedReads, RealFileTest, ::testing::ValuesIn(kReal),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A file that changes between the readers' reads ------------------------------------------

// Changes that the file undergoes while the lookup reads it.
struct Change {
    const char* name;
    std::function<void(const std::string& path)> apply;
};

TEST(SharedReads, FileThatChangesBetweenReadsHarmsNothing) {
    TempDir dir;
    const std::string bytes = Tag(3, Frames3(), 2048) + CBRStream(200000) + ID3v1Tag("T", "A", 1);
    // Builds a Change that truncates or extends the file to `size` bytes.
    const auto resize = [](std::uintmax_t size) {
        return [size](const std::string& path) { std::filesystem::resize_file(path, size); };
    };
    const Change changes[] = {
        {"emptied", resize(0)},
        {"cut inside the tag", resize(100)},
        {"cut inside the first block", resize(4000)},
        {"cut in the middle", resize(bytes.size() / 2)},
        {"cut inside the ID3v1 tag", resize(bytes.size() - 50)},
        {"grown", resize(bytes.size() * 3)},
        {"rewritten",
         [&](const std::string&) { dir.Write("file.mp3", Fill(bytes.size(), '\xFF')); }},
        {"replaced by a short file", [&](const std::string&) { dir.Write("file.mp3", "ID3\x04"); }},
    };
    const std::string path = dir.File("file.mp3");
    Readers plain;
    // The reference is taken from the unchanged file.
    dir.Write("file.mp3", bytes);
    const Results unchanged = ByPath(plain, path);
    platform::FileImage image;
    Readers shared;
    for (const Change& change : changes) {
        // Before any read, after the analysis, and after the ID3v2 reader.
        for (int when = 0; when < 3; ++when) {
            SCOPED_TRACE(testing::Message() << change.name << ", after step " << when);
            // Each round starts again from the original file, so a change from the previous round
            // does not carry over.
            dir.Write("file.mp3", bytes);
            ASSERT_TRUE(image.Open(path));
            if (when == 0) {
                // Depending on `when`, the change is applied before the MPEG read, between the
                // MPEG and ID3v2 reads, or between the ID3v2 and ID3v1 reads.
                change.apply(path);
            }
            const bool mpegRead = shared.mpeg.ReadFromFile(image);
            if (when == 1) {
                change.apply(path);
            }
            const bool id3v2Read = shared.id3v2.ReadFromFile(image);
            if (when == 2) {
                change.apply(path);
            }
            const bool id3v1Read = shared.id3v1.ReadFromFile(image);
            // Any values, but nothing past the length taken at opening was read.
            EXPECT_LE(shared.mpeg.FileSize(), static_cast<std::int32_t>(bytes.size()));
            EXPECT_LE(shared.id3v2.TagSize(), static_cast<std::int32_t>(bytes.size()));
            // Whatever the change, a lookup makes at most 12 fetches.
            EXPECT_LE(image.Fetches(), 12);
            image.Close();
            // A file that only grew keeps its first bytes: the results are those of the file
            // as it was opened.
            if (std::string(change.name) == "grown") {
                EXPECT_EQ(
                    (Results{Describe(mpegRead, shared.mpeg), Describe(id3v2Read, shared.id3v2),
                             Describe(id3v1Read, shared.id3v1)}),
                    unchanged);
            }
        }
    }
}

} // namespace
} // namespace mirelvo
