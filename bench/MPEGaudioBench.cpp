// SPDX-License-Identifier: MIT
// Speed of TMPEGaudio::ReadFromFile against the plain reads that its analysis has to make.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "readers/MPEGaudio.h"

namespace {

using mirelvo::TMPEGaudio;
using mirelvo::bench::BytesReadSoFar;
using mirelvo::bench::MedianReporter;
using mirelvo::bench::ReportPerFile;
using mirelvo::bench::Signal;
using mirelvo::bench::WriteFile;
using mirelvo::mpeg::kBlockSize;

constexpr std::int64_t kID3v1Bytes = 128;
constexpr std::int64_t kID3v2HeaderBytes = 10;
constexpr std::int64_t kTagBytes = 4096;
constexpr int kSeconds = 10;
constexpr int kSampleRate = 44100;

// One pread: where and how much.
struct Read {
    std::int64_t offset;
    std::int64_t count;
};

// A file to analyse and the reads its analysis is required to make: per opening of the file,
// the reads made before it is closed again.
struct Sample {
    std::string name;
    std::string path;
    bool vbr = false;
    std::vector<std::vector<Read>> openings;
};

std::string BigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16 & 0xFF),
            static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

// An ID3v2.3 tag of kTagBytes: one TIT2 frame and zero padding.
std::string ID3v2Tag() {
    const std::string title = std::string(1, '\0') + "Benchmark";
    std::string frame = "TIT2" + BigEndian32(static_cast<std::uint32_t>(title.size()));
    frame += std::string(2, '\0') + title;
    const auto body = static_cast<std::uint32_t>(kTagBytes - kID3v2HeaderBytes);
    std::string tag = "ID3";
    tag += {'\x03', '\0', '\0'};
    tag += {static_cast<char>(body >> 21 & 0x7F), static_cast<char>(body >> 14 & 0x7F),
            static_cast<char>(body >> 7 & 0x7F), static_cast<char>(body & 0x7F)};
    tag += frame;
    return tag + std::string(static_cast<std::size_t>(kTagBytes) - tag.size(), '\0');
}

std::string ID3v1Tag() {
    std::string tag = "TAGBenchmark";
    return tag + std::string(static_cast<std::size_t>(kID3v1Bytes) - tag.size(), '\0');
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Frames of MPEG 1 Layer III at 128 kbit/s and 44100 Hz (417 bytes each, silent). A VBR
// stream starts with a Xing frame; a CBR one ends with an encoder mark.
std::string HandBuiltStream(bool vbr) {
    constexpr std::uint32_t kFrames = kSeconds * kSampleRate / 1152;
    constexpr std::size_t kFrameBytes = 417;
    std::string frame = {'\xFF', '\xFB', '\x90', '\x00'};
    frame += std::string(kFrameBytes - frame.size(), '\0');
    std::string stream;
    if (vbr) {
        std::string first = frame;
        const std::string xing = "Xing" + BigEndian32(3) + BigEndian32(kFrames) +
                                 BigEndian32(static_cast<std::uint32_t>(kFrames * kFrameBytes));
        first.replace(36, xing.size(), xing);
        stream = first;
    }
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        stream += frame;
    }
    if (!vbr) {
        stream.replace(stream.size() - 100, 8, "LAME3.10");
    }
    return stream;
}

// The stream as lame encodes it, or hand-built frames when lame is not installed.
std::string Stream(const std::filesystem::path& folder, bool vbr) {
    const std::string raw = (folder / "signal.raw").string();
    const std::string out = (folder / (vbr ? "vbr.out" : "cbr.out")).string();
    if (!std::filesystem::exists(raw)) {
        WriteFile(raw, Signal(kSeconds));
    }
    const std::string command = std::string("lame --quiet -r -s 44.1 -m j ") +
                                (vbr ? "-V 2 " : "-b 128 ") + "'" + raw + "' '" + out +
                                "' >/dev/null 2>&1";
    if (std::system("command -v lame >/dev/null 2>&1") == 0 && std::system(command.c_str()) == 0) {
        return ReadFile(out);
    }
    std::cerr << "lame is not installed: hand-built frames stand in for its streams\n";
    return HandBuiltStream(vbr);
}

// Writes a sample file and lists the reads that its analysis has to make: the ID3v2 reader
// reads the 10-byte header and, when there is a tag, its frames; the ID3v1 reader reads the
// last 128 bytes; the analyser reads the block after the ID3v2 tag and, when no VBR header is
// found, the block that ends where the audio ends.
Sample MakeSample(const std::filesystem::path& folder, const std::string& name, bool vbr,
                  bool tagged) {
    const std::string tag = tagged ? ID3v2Tag() : std::string();
    const std::string bytes = tag + Stream(folder, vbr) + (tagged ? ID3v1Tag() : std::string());
    Sample sample{name, (folder / (name + ".mp3")).string(), vbr, {}};
    WriteFile(sample.path, bytes);

    const auto size = static_cast<std::int64_t>(bytes.size());
    const auto tagBytes = static_cast<std::int64_t>(tag.size());
    const auto block = static_cast<std::int64_t>(kBlockSize);
    sample.openings.push_back({{0, kID3v2HeaderBytes}});
    if (tagged) {
        sample.openings.push_back({{kID3v2HeaderBytes, tagBytes - kID3v2HeaderBytes}});
    }
    sample.openings.push_back({{size - kID3v1Bytes, kID3v1Bytes}});
    std::vector<Read> audio = {{tagBytes, block}};
    if (!vbr) {
        audio.push_back({size - (tagged ? kID3v1Bytes : 0) - block, block});
    }
    sample.openings.push_back(audio);
    return sample;
}

void AnalyseFile(benchmark::State& state, const Sample& sample) {
    TMPEGaudio audio;
    if (!audio.ReadFromFile(sample.path) || !audio.Valid() ||
        audio.VBRHeader().Present != sample.vbr) {
        state.SkipWithError("the sample is not read as the reads were planned");
        return;
    }
    const std::int64_t bytesBefore = BytesReadSoFar();
    for (auto _ : state) {
        benchmark::DoNotOptimize(audio.ReadFromFile(sample.path));
    }
    ReportPerFile(state, bytesBefore);
}

using ReadBuffer = std::array<unsigned char, kTagBytes>;
static_assert(kTagBytes >= kBlockSize);

// Opens the file, takes its length, makes the reads and closes it, as each opening lists them;
// false when any step fails or a read delivers less than asked for.
bool ReadAsPlanned(const Sample& sample, ReadBuffer& buffer) {
    bool complete = true;
    for (const auto& reads : sample.openings) {
        const int fd = ::open(sample.path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        complete = complete && fd >= 0 && ::fstat(fd, &st) == 0;
        for (const Read& read : reads) {
            const ssize_t got = ::pread(fd, buffer.data(), static_cast<std::size_t>(read.count),
                                        static_cast<off_t>(read.offset));
            complete = complete && got == read.count;
        }
        complete = ::close(fd) == 0 && complete;
    }
    return complete;
}

// The reads that the analysis has to make, with plain system calls.
void RequiredReads(benchmark::State& state, const Sample& sample) {
    ReadBuffer buffer{};
    if (!ReadAsPlanned(sample, buffer)) {
        state.SkipWithError("the planned reads fail");
        return;
    }
    const std::int64_t bytesBefore = BytesReadSoFar();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadAsPlanned(sample, buffer));
        benchmark::ClobberMemory();
    }
    ReportPerFile(state, bytesBefore);
}

// The console report, followed by each analysis's median times over those of its reads.
class RatioReporter : public MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::string prefix = "ReadFromFile/";
        const auto& medians = Medians();
        for (const auto& [name, times] : medians) {
            const auto reference = name.starts_with(prefix)
                                       ? medians.find("RequiredReads/" + name.substr(prefix.size()))
                                       : medians.end();
            if (reference != medians.end() && reference->second.real > 0 &&
                reference->second.cpu > 0) {
                GetOutputStream() << name
                                  << " over RequiredReads: " << times.real / reference->second.real
                                  << " (real time), " << times.cpu / reference->second.cpu
                                  << " (CPU time)\n";
            }
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    mirelvo::bench::Session session(argc, argv);
    if (!session.Ready()) {
        return 1;
    }
    const std::vector<Sample> samples = {MakeSample(session.Folder(), "TaggedVBR", true, true),
                                         MakeSample(session.Folder(), "CBR", false, false)};
    for (const Sample& sample : samples) {
        session.Add("ReadFromFile/" + sample.name, AnalyseFile, sample);
        session.Add("RequiredReads/" + sample.name, RequiredReads, sample);
    }
    RatioReporter reporter;
    session.Run(reporter);
    return 0;
}
