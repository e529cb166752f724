// SPDX-License-Identifier: MIT
// Speed of one file's tag lookup (the analysis, then the ID3v2 reader, then the ID3v1 reader
// when there is no ID3v2 tag): each reader opening the file itself, against all of them reading
// through one file image, against the limit's reads (open, read 3.5 KiB, close). Files per
// second, bytes and reads of the file per lookup. The same lookup on the file's bytes in memory
// shows what the parsing costs. And one file's conversion (lookup and move) against the limit's
// work on one file (open, read 3.5 KiB, close, rename).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "BenchSupport.h"
#include "app/Conversao.h"
#include "platform/FileImage.h"
#include "readers/ID3v1.h"
#include "readers/ID3v2.h"
#include "readers/MPEGaudio.h"

namespace {

using mirelvo::TID3v1;
using mirelvo::TID3v2;
using mirelvo::TMPEGaudio;
using mirelvo::bench::BytesReadSoFar;
using mirelvo::bench::MedianReporter;
using mirelvo::bench::ReportPerFile;
using mirelvo::bench::Signal;
using mirelvo::bench::WriteFile;
using mirelvo::platform::FileImage;

bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

struct Sample {
    std::string name;
    std::string path;
};

// Real files: lame's CBR and VBR streams of ten seconds, tagged by the id3v2 tool (an ID3v2.3
// tag in front, an ID3v1 tag behind) or by nothing. Empty when lame is not installed.
std::vector<Sample> MakeSamples(const std::filesystem::path& folder) {
    if (!Run("command -v lame >/dev/null 2>&1")) {
        std::cerr << "lame is not installed: no samples\n";
        return {};
    }
    const std::string raw = (folder / "signal.raw").string();
    WriteFile(raw, Signal(10));
    const bool tagger = Run("command -v id3v2 >/dev/null 2>&1");
    std::vector<Sample> samples;
    for (const auto& [name, options, tagged] :
         {std::tuple{"TaggedCBR", "-b 128", true}, std::tuple{"TaggedVBR", "-V 2", true},
          std::tuple{"UntaggedCBR", "-b 128", false}}) {
        const std::string path = (folder / (std::string(name) + ".mp3")).string();
        if (!Run(std::string("lame --quiet -r -s 44.1 --bitwidth 16 --little-endian ") + options +
                 " '" + raw + "' '" + path + "' >/dev/null 2>&1")) {
            continue;
        }
        if (tagged && !(tagger && Run("id3v2 -t 'A Title' -a 'An Artist' -g 17 '" + path +
                                      "' >/dev/null 2>&1"))) {
            continue;
        }
        samples.push_back({name, path});
    }
    return samples;
}

// The readers of one lookup, in the lookup's order.
struct Readers {
    TMPEGaudio mpeg;
    TID3v2 id3v2;
    TID3v1 id3v1;

    template <typename File> bool Lookup(File& file) {
        if (!mpeg.ReadFromFile(file) || !mpeg.Valid() || !id3v2.ReadFromFile(file)) {
            return false;
        }
        return id3v2.TagFound() || id3v1.ReadFromFile(file);
    }
};

void LookupByPath(benchmark::State& state, const Sample& sample) {
    Readers readers;
    if (!readers.Lookup(sample.path)) {
        state.SkipWithError("the sample is not valid MPEG audio");
        return;
    }
    const std::int64_t before = BytesReadSoFar();
    for (auto _ : state) {
        benchmark::DoNotOptimize(readers.Lookup(sample.path));
    }
    ReportPerFile(state, before);
}

void LookupThroughImage(benchmark::State& state, const Sample& sample) {
    Readers readers;
    FileImage image;
    const std::int64_t before = BytesReadSoFar();
    std::int64_t fetches = 0;
    for (auto _ : state) {
        image.Open(sample.path);
        if (!readers.Lookup(image)) {
            state.SkipWithError("the sample is not valid MPEG audio");
            break;
        }
        fetches += image.Fetches();
        image.Close();
    }
    ReportPerFile(state, before);
    state.counters["reads_per_file"] =
        benchmark::Counter(static_cast<double>(fetches), benchmark::Counter::kAvgIterations);
}

// The parsing alone: the file's bytes in memory, no system call.
void LookupInMemory(benchmark::State& state, const Sample& sample) {
    Readers readers;
    std::ifstream in(sample.path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    mirelvo::platform::MemorySource memory(
        {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    for (auto _ : state) {
        if (!readers.Lookup(memory)) {
            state.SkipWithError("the sample is not valid MPEG audio");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The limit's reads: open, read 3.5 KiB, close.
void LimitReads(benchmark::State& state, const Sample& sample) {
    std::array<unsigned char, 3584> buffer{};
    const std::int64_t before = BytesReadSoFar();
    for (auto _ : state) {
        const int fd = ::open(sample.path.c_str(), O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
        ::close(fd);
    }
    ReportPerFile(state, before);
}

// One file's conversion: the lookup and the move to "An Artist - A Title.mp3", with a plain
// rename back to the old name so that the next round finds the file again.
void ConvertOneFile(benchmark::State& state, const Sample& sample) {
    const std::filesystem::path source = sample.path;
    const std::string target = (source.parent_path() / "An Artist - A Title.mp3").string();
    const std::unique_ptr<mirelvo::SistemaDeArquivos> disco = mirelvo::SistemaReal();
    mirelvo::Conversor conversor(*disco);
    const mirelvo::Opcoes opcoes{false, false, source.parent_path().string()};
    for (auto _ : state) {
        const mirelvo::Resultado resultado = conversor.Converte(sample.path, opcoes);
        if (resultado.Ok != true || ::rename(target.c_str(), sample.path.c_str()) != 0) {
            state.SkipWithError("the sample was not converted");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The limit's work on one file: open, read 3.5 KiB, close, rename; and the same rename back.
void LimitOneFile(benchmark::State& state, const Sample& sample) {
    const std::filesystem::path source = sample.path;
    const std::string target = (source.parent_path() / "An Artist - A Title.mp3").string();
    std::array<unsigned char, 3584> buffer{};
    for (auto _ : state) {
        const int fd = ::open(sample.path.c_str(), O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
        ::close(fd);
        if (::rename(sample.path.c_str(), target.c_str()) != 0 ||
            ::rename(target.c_str(), sample.path.c_str()) != 0) {
            state.SkipWithError("the sample was not renamed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The console report, followed by each lookup's median time over the limit's.
class RatioReporter : public MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto& medians = Medians();
        for (const auto& [name, times] : medians) {
            const std::size_t slash = name.find('/');
            const std::string reference =
                name.starts_with("Convert") ? "LimitOneFile" : "LimitReads";
            const auto limit = medians.find(reference + name.substr(slash));
            if (!name.starts_with("Limit") && limit != medians.end() && limit->second.real > 0) {
                GetOutputStream() << name << " over " << reference << ": "
                                  << times.real / limit->second.real << "\n";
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
    const std::vector<Sample> samples = MakeSamples(session.Folder());
    for (const Sample& sample : samples) {
        session.Add("LookupByPath/" + sample.name, LookupByPath, sample);
        session.Add("LookupThroughImage/" + sample.name, LookupThroughImage, sample);
        session.Add("LookupInMemory/" + sample.name, LookupInMemory, sample);
        session.Add("LimitReads/" + sample.name, LimitReads, sample);
    }
    // The conversion of a tagged file (an untagged one stays where it is).
    for (const Sample& sample : samples) {
        if (sample.name.starts_with("Tagged")) {
            session.Add("ConvertOneFile/" + sample.name, ConvertOneFile, sample);
            session.Add("LimitOneFile/" + sample.name, LimitOneFile, sample);
        }
    }
    RatioReporter reporter;
    session.Run(reporter);
    return samples.empty() ? 1 : 0;
}
