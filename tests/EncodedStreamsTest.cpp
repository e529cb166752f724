// SPDX-License-Identifier: MIT
// The MPEG audio analyser on real streams that Debian's lame and twolame encode at test time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <ostream>
#include <random>
#include <sstream>
#include <string>

#include "readers/MPEGaudio.h"
#include "support/TestFiles.h"

namespace mirelvo {
namespace {

using test::BigEndian32;
using test::Bytes;
using test::Fill;
using test::HaveProgram;
using test::ReadAll;
using test::ShellQuote;
using test::Syncsafe32;
using test::TempDir;

enum class Encoder { Lame, TwoLame };

// What the file holds around the encoded stream.
enum class Around {
    Nothing,
    ID3v2,       // a hand-built ID3v2.3 tag of kTagBytes in front
    ID3v1,       // a hand-built ID3v1 tag behind
    BothTags,    // both hand-built tags
    ID3v2AndGap, // the ID3v2 tag, then kGapBytes of zeros that belong to no tag
    TaggerTool,  // whatever the id3v2 tool writes: an ID3v2.3 tag in front, an ID3v1 tag behind
};

constexpr std::size_t kTagBytes = 4096;
constexpr std::size_t kGapBytes = 1000;
constexpr std::size_t kID3v1Bytes = 128;

struct StreamCase {
    const char* name;
    Encoder encoder;
    const char* options; // channel mode and rate options for the encoder
    int sampleRate;      // Hz, of the signal and of the stream
    int channels;        // of the signal
    double seconds;      // length of the signal
    Around around;
    int version;   // expected version code: 3 = MPEG 1, 2 = MPEG 2, 0 = MPEG 2.5
    int layer;     // expected layer code: 1 = Layer III, 2 = Layer II
    bool mono;     // expected channel mode 3
    int bitRate;   // kbit/s the encoder was asked for; 0 for a VBR stream with a Xing header
    bool lameMark; // the analyser finds lame's mark: a CBR stream with room for it at its end
};

// The CBR streams are at least one block long: a shorter one never reads true. lame writes a
// Xing header (VBR) or an Info header (CBR, only when it fits into a frame at that bit rate)
// into a frame of its own in front of the audio; the analyser reads only the Xing one.
constexpr StreamCase kStreams[] = {
    // name, encoder, options, rate, channels, seconds, around,
    // version, layer, mono, bit rate, LAME mark
    {"Lame32kStereo44k", Encoder::Lame, "-m s -b 32", 44100, 2, 3.0, Around::Nothing, //
     3, 1, false, 32, false},
    {"Lame128kStereo44k", Encoder::Lame, "-m s -b 128", 44100, 2, 3.0, Around::Nothing, //
     3, 1, false, 128, true},
    {"Lame320kStereo44k", Encoder::Lame, "-m s -b 320", 44100, 2, 3.0, Around::Nothing, //
     3, 1, false, 320, true},
    {"Lame160kJoint48k", Encoder::Lame, "-m j -b 160", 48000, 2, 3.0, Around::Nothing, //
     3, 1, false, 160, true},
    {"Lame96kMono32k", Encoder::Lame, "-m m -b 96", 32000, 1, 3.0, Around::Nothing, //
     3, 1, true, 96, true},
    {"Lame64kMono22k", Encoder::Lame, "-m m -b 64", 22050, 1, 3.0, Around::Nothing, //
     2, 1, true, 64, true},
    {"Lame48kMono24k", Encoder::Lame, "-m m -b 48", 24000, 1, 3.0, Around::Nothing, //
     2, 1, true, 48, true},
    {"Lame32kStereo16k", Encoder::Lame, "-m s -b 32", 16000, 2, 3.0, Around::Nothing, //
     2, 1, false, 32, true},
    {"Lame32kStereo11k", Encoder::Lame, "-m s -b 32", 11025, 2, 3.0, Around::Nothing, //
     0, 1, false, 32, true},
    {"Lame24kMono12k", Encoder::Lame, "-m m -b 24", 12000, 1, 3.0, Around::Nothing, //
     0, 1, true, 24, true},
    // 8 kbit/s, the lowest valid bit rate; six seconds make it longer than a block.
    {"Lame8kMono8k", Encoder::Lame, "-m m -b 8", 8000, 1, 6.0, Around::Nothing, //
     0, 1, true, 8, true},
    {"LameVBRStereo44k", Encoder::Lame, "-m s -V 2", 44100, 2, 3.0, Around::Nothing, //
     3, 1, false, 0, false},
    {"LameVBRMono44k", Encoder::Lame, "-m m -V 4", 44100, 1, 3.0, Around::Nothing, //
     3, 1, true, 0, false},
    {"LameVBRStereo24k", Encoder::Lame, "-m s -V 4", 24000, 2, 3.0, Around::Nothing, //
     2, 1, false, 0, false},
    {"LameVBRMono22k", Encoder::Lame, "-m m -V 5", 22050, 1, 3.0, Around::Nothing, //
     2, 1, true, 0, false},
    {"LameVBRMono8k", Encoder::Lame, "-m m -V 6", 8000, 1, 3.0, Around::Nothing, //
     0, 1, true, 0, false},
    {"TwoLame192kStereo44k", Encoder::TwoLame, "-m s -b 192", 44100, 2, 3.0, //
     Around::Nothing, 3, 2, false, 192, false},
    {"TwoLame96kMono48k", Encoder::TwoLame, "-m m -b 96", 48000, 1, 3.0, Around::Nothing, //
     3, 2, true, 96, false},
    {"TwoLame64kMono24k", Encoder::TwoLame, "-m m -b 64", 24000, 1, 3.0, Around::Nothing, //
     2, 2, true, 64, false},
    // Tagged files.
    {"Lame128kBothTags", Encoder::Lame, "-m s -b 128", 44100, 2, 3.0, Around::BothTags, //
     3, 1, false, 128, true},
    {"Lame32kID3v2", Encoder::Lame, "-m s -b 32", 44100, 2, 3.0, Around::ID3v2, //
     3, 1, false, 32, false},
    {"Lame8kID3v1", Encoder::Lame, "-m m -b 8", 8000, 1, 6.0, Around::ID3v1, //
     0, 1, true, 8, true},
    {"LameVBRTaggerTool", Encoder::Lame, "-m s -V 2", 44100, 2, 3.0, Around::TaggerTool, //
     3, 1, false, 0, false},
    {"LameVBRMono8kID3v2", Encoder::Lame, "-m m -V 6", 8000, 1, 3.0, Around::ID3v2, //
     0, 1, true, 0, false},
    // At a low bit rate the gap weighs a quarter of a second in the duration.
    {"TwoLame32kMono24kGapAfterID3v2", Encoder::TwoLame, "-m m -b 32", 24000, 1, 3.0, //
     Around::ID3v2AndGap, 2, 2, true, 32, false},
};

// lame delays the signal by 576 samples and pads its end by at least the 529 samples of a
// decoder's delay, then up to the end of the last frame; twolame adds no delay.
constexpr int kLameAddedSamples = 576 + 529;

// Samples in one frame: 1152 for Layer II and for MPEG 1 Layer III, 576 for Layer III of
// MPEG 2 and 2.5.
int SamplesPerFrame(const StreamCase& c) {
    return c.layer == 2 || c.version == 3 ? 1152 : 576;
}

std::size_t SignalFrames(const StreamCase& c) {
    return static_cast<std::size_t>(std::lround(c.sampleRate * c.seconds));
}

// Two tones as 16-bit signed little-endian samples, the channels interleaved.
std::string Signal(int sampleRate, int channels, std::size_t frames) {
    std::string pcm;
    pcm.reserve(frames * static_cast<std::size_t>(channels) * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        for (int channel = 0; channel < channels; ++channel) {
            const double value = 9000 * std::sin(2 * std::numbers::pi * 440 * t) +
                                 4000 * std::sin(2 * std::numbers::pi * (1250 + 250 * channel) * t);
            const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
            pcm += static_cast<char>(sample & 0xFF);
            pcm += static_cast<char>(sample >> 8);
        }
    }
    return pcm;
}

// The sample rate as lame takes it, in kHz: 44.1, 22.05, 8.
std::string KiloHertz(int sampleRate) {
    std::ostringstream text;
    text << sampleRate / 1000.0;
    return text.str();
}

std::string EncoderCommand(const StreamCase& c, const std::string& pcm, const std::string& out) {
    if (c.encoder == Encoder::Lame) {
        const std::string rate = KiloHertz(c.sampleRate);
        return "lame --quiet -r -s " + rate + " --resample " + rate +
               " --bitwidth 16 --signed --little-endian " + c.options + " " + ShellQuote(pcm) +
               " " + ShellQuote(out);
    }
    return "twolame --quiet -r -s " + std::to_string(c.sampleRate) + " -N " +
           std::to_string(c.channels) + " " + c.options + " " + ShellQuote(pcm) + " " +
           ShellQuote(out);
}

std::string ID3v2Tag(std::size_t size) {
    const std::string title = Bytes({0x00}) + "Encoded stream";
    const std::string frame = "TIT2" + BigEndian32(static_cast<std::uint32_t>(title.size())) +
                              Bytes({0x00, 0x00}) + title;
    return "ID3" + Bytes({0x03, 0x00, 0x00}) + Syncsafe32(static_cast<std::uint32_t>(size - 10)) +
           frame + Fill(size - 10 - frame.size());
}

std::string ID3v1Tag() {
    const std::string title = "Encoded stream";
    const std::string artist = "Mirelvo";
    return "TAG" + title + Fill(30 - title.size()) + artist + Fill(30 - artist.size()) + Fill(30) +
           "2024" + Fill(30) + Bytes({12});
}

// Names the case in test output.
void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.name;
}

// A file as a case describes it, and where its tags and its audio lie.
struct StreamFile {
    std::string path;
    std::string stream;       // the encoder's output
    std::size_t tagBytes = 0; // bytes in front that belong to the ID3v2 tag
    std::size_t gapBytes = 0; // bytes between the tag and the first frame
    bool id3v1 = false;       // the file ends with an ID3v1 tag
};

class EncodedStreamTest : public ::testing::TestWithParam<StreamCase> {
protected:
    // Under CTest every test runs in a process of its own, so streams are encoded when a test
    // first asks for them, and once per process.
    static void SetUpTestSuite() { folder_ = std::make_unique<TempDir>(); }
    static void TearDownTestSuite() {
        streams_.clear();
        folder_.reset();
    }

    void SetUp() override {
        const char* program = GetParam().encoder == Encoder::Lame ? "lame" : "twolame";
        if (!HaveProgram(program)) {
            GTEST_SKIP() << program << " is not installed";
        }
        if (GetParam().around == Around::TaggerTool && !HaveProgram("id3v2")) {
            GTEST_SKIP() << "id3v2 is not installed";
        }
    }

    // The encoder's output for a case; empty when encoding failed.
    static std::string Encode(const StreamCase& c) {
        auto [entry, added] = streams_.try_emplace(EncoderCommand(c, "IN", "OUT"));
        if (added) {
            const std::string stem = "stream" + std::to_string(streams_.size());
            const std::string pcm =
                folder_->Write(stem + ".raw", Signal(c.sampleRate, c.channels, SignalFrames(c)));
            const std::string out = folder_->File(stem + ".out");
            const std::string log = folder_->File(stem + ".log");
            const std::string command = EncoderCommand(c, pcm, out);
            const bool encoded = test::Run(command + " >" + ShellQuote(log) + " 2>&1");
            EXPECT_TRUE(encoded) << command << "\n" << ReadAll(log);
            entry->second = encoded ? ReadAll(out) : std::string();
        }
        return entry->second;
    }

    static StreamFile MakeFile(const StreamCase& c) {
        StreamFile file;
        file.stream = Encode(c);
        file.path = folder_->File(std::string(c.name) + ".mp3");
        std::string front;
        std::string back;
        switch (c.around) {
        case Around::Nothing:
        case Around::TaggerTool:
            break;
        case Around::ID3v2:
            front = ID3v2Tag(kTagBytes);
            break;
        case Around::ID3v1:
            back = ID3v1Tag();
            break;
        case Around::BothTags:
            front = ID3v2Tag(kTagBytes);
            back = ID3v1Tag();
            break;
        case Around::ID3v2AndGap:
            front = ID3v2Tag(kTagBytes) + Fill(kGapBytes);
            file.gapBytes = kGapBytes;
            break;
        }
        folder_->Write(std::string(c.name) + ".mp3", front + file.stream + back);
        file.tagBytes = front.size() - file.gapBytes;
        file.id3v1 = !back.empty();
        if (c.around == Around::TaggerTool) {
            EXPECT_TRUE(test::Run("id3v2 -t 'Encoded stream' -a Mirelvo " + ShellQuote(file.path)));
            // The tool puts its ID3v2 tag in front and a 128-byte ID3v1 tag behind.
            const std::string tagged = ReadAll(file.path);
            EXPECT_EQ(tagged.compare(tagged.size() - kID3v1Bytes, 3, "TAG"), 0);
            file.tagBytes = tagged.size() - file.stream.size() - kID3v1Bytes;
            file.id3v1 = true;
        }
        return file;
    }

    static std::unique_ptr<TempDir> folder_;
    static std::map<std::string, std::string> streams_; // encoder command -> its output
};

std::unique_ptr<TempDir> EncodedStreamTest::folder_;
std::map<std::string, std::string> EncodedStreamTest::streams_;

TEST_P(EncodedStreamTest, AnalyserReadsTheStream) {
    const StreamCase& c = GetParam();
    const StreamFile file = MakeFile(c);
    ASSERT_GT(file.stream.size(), mpeg::kBlockSize) << "encoding failed or too short";

    TMPEGaudio audio;
    ASSERT_TRUE(audio.ReadFromFile(file.path));
    EXPECT_TRUE(audio.Valid());

    // Where the audio begins, and the frame found there.
    const mpeg::FrameInfo& frame = audio.FirstFrame();
    ASSERT_TRUE(frame.Located);
    EXPECT_EQ(audio.ID3v2Reader().TagSize(), static_cast<std::int32_t>(file.tagBytes));
    EXPECT_EQ(frame.Offset, static_cast<std::int32_t>(file.gapBytes));
    EXPECT_EQ(audio.ID3v1Reader().TagFound(), file.id3v1);
    EXPECT_EQ(std::string(frame.HeaderBytes.begin(), frame.HeaderBytes.end()),
              file.stream.substr(0, 4));
    EXPECT_EQ(frame.Version, c.version);
    EXPECT_EQ(frame.Layer, c.layer);
    EXPECT_EQ(mpeg::GetSampleRate(frame), c.sampleRate);
    EXPECT_EQ(frame.ChannelMode == 3, c.mono);

    // The bit rate: the one asked for, or for a VBR stream its average over the stream.
    const bool vbr = c.bitRate == 0;
    EXPECT_EQ(audio.VBRHeader().Present, vbr);
    if (vbr) {
        EXPECT_EQ(std::string(audio.VBRHeader().Signature.data(), 4), "Xing");
    } else {
        EXPECT_EQ(audio.BitRate(), c.bitRate);
    }

    // The duration: the signal, the samples the encoder adds, and lame's Info frame when it
    // wrote one (for a CBR stream the file's size counts it; a Xing frame count leaves its own
    // frame out). What is left is the padding of the last frame, below one frame. The Info
    // signature stands at most 36 bytes into the first frame.
    const int spf = SamplesPerFrame(c);
    const bool infoFrame = file.stream.find("Info") <= 36;
    const auto added = (c.encoder == Encoder::Lame ? kLameAddedSamples : 0) + (infoFrame ? spf : 0);
    const double expected =
        static_cast<double>(SignalFrames(c) + static_cast<std::size_t>(added)) / c.sampleRate;
    EXPECT_NEAR(audio.Duration(), expected, 0.1)
        << "signal " << c.seconds << " s, " << added << " samples added";
    if (vbr) {
        const double average = static_cast<double>(file.stream.size()) * 8 / expected / 1000;
        EXPECT_NEAR(audio.BitRate(), average, average * 0.05);
    }

    // The encoder mark is looked for only in a stream without a VBR header, in the block that
    // ends where the audio ends. lame's VBR streams end with the mark too, but it stays unread.
    EXPECT_EQ(audio.VendorID().starts_with("LAME"), c.lameMark) << audio.VendorID();
    EXPECT_EQ(audio.FileSize(), static_cast<std::int32_t>(ReadAll(file.path).size()));
}

INSTANTIATE_TEST_SUITE_P(EncodedStreams, EncodedStreamTest, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

// Files named .mp3 that hold no MPEG audio.
struct NotAudioCase {
    const char* name;
    std::string (*bytes)();
};

void PrintTo(const NotAudioCase& c, std::ostream* out) {
    *out << c.name;
}

std::string LittleEndian32(std::uint32_t value) {
    return Bytes({static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                  static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 24 & 0xFF)});
}

// A canonical RIFF/WAVE file: one second of the two tones, 16-bit stereo at 44100 Hz.
std::string WaveFile() {
    const std::string pcm = Signal(44100, 2, 44100);
    const std::string format = Bytes({0x01, 0x00, 0x02, 0x00}) + // PCM, two channels
                               LittleEndian32(44100) +           // frames per second
                               LittleEndian32(44100 * 4) +       // bytes per second
                               Bytes({0x04, 0x00, 0x10, 0x00});  // 4 bytes a frame, 16 bits
    const std::string chunks = "fmt " + LittleEndian32(16) + format + "data" +
                               LittleEndian32(static_cast<std::uint32_t>(pcm.size())) + pcm;
    return "RIFF" + LittleEndian32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

std::string Zeros() {
    return Fill(10000);
}

// Bytes of a fixed-seed generator, long enough that the second block is searched too.
std::string RandomBytes() {
    std::mt19937 generator(20240611);
    std::string bytes(65536, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

class NotAudioTest : public ::testing::TestWithParam<NotAudioCase> {};

TEST_P(NotAudioTest, IsNoValidMPEGAudio) {
    const TempDir folder;
    const std::string path =
        folder.Write(std::string(GetParam().name) + ".mp3", GetParam().bytes());

    TMPEGaudio audio;
    EXPECT_TRUE(audio.ReadFromFile(path));
    EXPECT_FALSE(audio.Valid());
    EXPECT_FALSE(audio.FirstFrame().Located);
    EXPECT_EQ(audio.FileSize(), 0);
    EXPECT_EQ(audio.BitRate(), 0);
    EXPECT_EQ(audio.Duration(), 0.0);
}

constexpr NotAudioCase kNotAudio[] = {
    {"Wave", WaveFile},
    {"Zeros", Zeros},
    {"RandomBytes", RandomBytes},
};

INSTANTIATE_TEST_SUITE_P(EncodedStreams, NotAudioTest, ::testing::ValuesIn(kNotAudio),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirelvo
