// SPDX-License-Identifier: MIT
// What the benchmark programs share: their setup, read counts, test signal and median report.
#include "BenchSupport.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string_view>
#include <system_error>

namespace mirelvo::bench {

namespace {

// True when the command line sets the given benchmark flag itself.
bool FlagGiven(int argc, char** argv, std::string_view flag) {
    // Index 0 is the program name, so the scan starts at the first real argument.
    for (int i = 1; i < argc; ++i) {
        // A prefix match catches the flag in both its bare and its "--flag=value" form, such as
        // "--benchmark_repetitions=3".
        if (std::string_view(argv[i]).starts_with(flag)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::int64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    // Each entry is a key such as "rchar:" followed by a number. If the file cannot be opened or
    // the format breaks, the loop ends and the result is -1.
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

void ReportPerFile(benchmark::State& state, std::int64_t bytesBefore) {
    state.SetItemsProcessed(state.iterations());
    const std::int64_t bytesAfter = BytesReadSoFar();
    // The counter is set only when both readings worked and at least one iteration ran, so there
    // is no division by zero. For example, 10000 bytes over 4 iterations gives 2500.
    if (bytesBefore >= 0 && bytesAfter >= 0 && state.iterations() > 0) {
        state.counters["bytes_per_file"] =
            static_cast<double>(bytesAfter - bytesBefore) / static_cast<double>(state.iterations());
    }
}

std::string Signal(int seconds) {
    constexpr int kSampleRate = 44100;
    std::string pcm;
    // There are 44100 frames per second, each 4 bytes, so 2 seconds gives 352800 bytes.
    for (int i = 0; i < kSampleRate * seconds; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The peak is at most 9000 + 4000 = 13000, which fits in int16.
        const double value = 9000 * std::sin(2 * std::numbers::pi * 440 * t) +
                             4000 * std::sin(2 * std::numbers::pi * 1250 * t);
        // Going through int16 keeps the two's-complement bits, so the low byte is written first
        // (little-endian). The same sample goes to both channels.
        const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
        for (int channel = 0; channel < 2; ++channel) {
            pcm += static_cast<char>(sample & 0xFF);
            pcm += static_cast<char>(sample >> 8);
        }
    }
    return pcm;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Session::Session(int argc, char** argv)
    : defaultRepetitions_(!FlagGiven(argc, argv, "--benchmark_repetitions")) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (!FlagGiven(argc, argv, "--benchmark_enable_random_interleaving")) {
        args.push_back(interleave.data());
    }
    int count = static_cast<int>(args.size());
    // Initialize removes the flags it knows and lowers count. Anything left over makes
    // ReportUnrecognizedArguments true, which leaves folder_ empty and Ready false.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mirelvo-bench-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern then holds the created folder.
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "cannot create a temporary folder\n";
        return;
    }
    folder_ = pattern;
}

Session::~Session() {
    benchmark::Shutdown();
    if (!folder_.empty()) {
        // The error_code overload keeps remove_all from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

void Session::Run(benchmark::BenchmarkReporter& reporter) const {
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

void Session::Configure(benchmark::internal::Benchmark* run) const {
    run->Unit(benchmark::kMicrosecond);
    if (defaultRepetitions_) {
        // With ReportAggregatesOnly, only aggregate rows such as the median are reported, not the
        // five repetitions.
        run->Repetitions(5)->ReportAggregatesOnly(true);
    }
}

MedianReporter::MedianReporter()
    : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

void MedianReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const std::string& name = run.run_name.function_name;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // With repetitions=3 and no aggregates-only, the first iteration run is stored, the later
        // two are skipped, and then the median overwrites it. Errored runs are never stored.
        const bool single = run.run_type == Run::RT_Iteration && !medians_.contains(name);
        if (!run.error_occurred && (median || single)) {
            medians_[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }
}

} // namespace mirelvo::bench
