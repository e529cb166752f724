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
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/Conversao.h"
#include "platform/FileImage.h"
#include "readers/ID3v1.h"
#include "readers/ID3v2.h"
#include "readers/MPEGaudio.h"

namespace {

using mirelvo::TID3v1;
using mirelvo::TID3v2;
using mirelvo::TMPEGaudio;
using mirelvo::platform::FileImage;

bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Two tones, 16-bit signed little-endian stereo at 44100 Hz.
void WriteSignal(const std::string& path, int seconds) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 44100 * seconds; ++i) {
        const double t = i / 44100.0;
        const double value = 9000 * std::sin(2 * std::numbers::pi * 440 * t) +
                             4000 * std::sin(2 * std::numbers::pi * 1250 * t);
        const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
        const char bytes[4] = {static_cast<char>(sample & 0xFF), static_cast<char>(sample >> 8),
                               static_cast<char>(sample & 0xFF), static_cast<char>(sample >> 8)};
        out.write(bytes, 4);
    }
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
    WriteSignal(raw, 10);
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

// Bytes that this process has read through system calls so far (rchar of /proc/self/io).
std::int64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

void Report(benchmark::State& state, std::int64_t bytesBefore) {
    state.SetItemsProcessed(state.iterations());
    const std::int64_t bytesAfter = BytesReadSoFar();
    if (bytesBefore >= 0 && bytesAfter >= 0 && state.iterations() > 0) {
        state.counters["bytes_per_file"] =
            static_cast<double>(bytesAfter - bytesBefore) / static_cast<double>(state.iterations());
    }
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
    Report(state, before);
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
    Report(state, before);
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
    Report(state, before);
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
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single =
                run.run_type == Run::RT_Iteration && !medians_.contains(run.run_name.function_name);
            if (!run.error_occurred && (median || single)) {
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, time] : medians_) {
            const std::size_t slash = name.find('/');
            const std::string reference =
                name.starts_with("Convert") ? "LimitOneFile" : "LimitReads";
            const auto limit = medians_.find(reference + name.substr(slash));
            if (!name.starts_with("Limit") && limit != medians_.end() && limit->second > 0) {
                GetOutputStream() << name << " over " << reference << ": " << time / limit->second
                                  << "\n";
            }
        }
    }

private:
    std::map<std::string, double> medians_;
};

bool FlagGiven(int argc, char** argv, std::string_view flag) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with(flag)) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Medians of five repetitions in interleaved rounds, unless the command line says otherwise.
    const bool defaultRepetitions = !FlagGiven(argc, argv, "--benchmark_repetitions");
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (!FlagGiven(argc, argv, "--benchmark_enable_random_interleaving")) {
        args.push_back(interleave.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mirelvo-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "cannot create a temporary folder\n";
        return 1;
    }
    const std::filesystem::path folder = pattern;
    const std::vector<Sample> samples = MakeSamples(folder);
    for (const Sample& sample : samples) {
        for (auto* run :
             {benchmark::RegisterBenchmark(("LookupByPath/" + sample.name).c_str(), LookupByPath,
                                           sample),
              benchmark::RegisterBenchmark(("LookupThroughImage/" + sample.name).c_str(),
                                           LookupThroughImage, sample),
              benchmark::RegisterBenchmark(("LookupInMemory/" + sample.name).c_str(),
                                           LookupInMemory, sample),
              benchmark::RegisterBenchmark(("LimitReads/" + sample.name).c_str(), LimitReads,
                                           sample)}) {
            run->Unit(benchmark::kMicrosecond);
            if (defaultRepetitions) {
                run->Repetitions(5)->ReportAggregatesOnly(true);
            }
        }
    }
    // The conversion of a tagged file (an untagged one stays where it is).
    for (const Sample& sample : samples) {
        if (!sample.name.starts_with("Tagged")) {
            continue;
        }
        for (auto* run : {benchmark::RegisterBenchmark(("ConvertOneFile/" + sample.name).c_str(),
                                                       ConvertOneFile, sample),
                          benchmark::RegisterBenchmark(("LimitOneFile/" + sample.name).c_str(),
                                                       LimitOneFile, sample)}) {
            run->Unit(benchmark::kMicrosecond);
            if (defaultRepetitions) {
                run->Repetitions(5)->ReportAggregatesOnly(true);
            }
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return samples.empty() ? 1 : 0;
}
