// SPDX-License-Identifier: MIT
// What the benchmark programs share: their setup, read counts, test signal and median report.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mirelvo::bench {

// Bytes that this process has read through system calls so far (rchar of /proc/self/io); -1
// when they cannot be told.
std::int64_t BytesReadSoFar();

// Counts one file per iteration and, when the bytes read can be told, the bytes read per file
// since `bytesBefore` (a value of BytesReadSoFar).
void ReportPerFile(benchmark::State& state, std::int64_t bytesBefore);

// Two tones, 16-bit signed little-endian stereo at 44100 Hz.
std::string Signal(int seconds);

// Writes `bytes` as the whole of the file at `path`.
void WriteFile(const std::string& path, const std::string& bytes);

// One run of a benchmark program: the library reads the command line, which gets medians of
// five repetitions in interleaved rounds (so that a benchmark and its reference share the
// machine's noise) unless it says otherwise, and a temporary folder holds the samples. The end
// of the session shuts the library down and removes the folder.
class Session {
public:
    Session(int argc, char** argv);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False when the command line holds flags that the library does not know or no folder
    // could be made; a message on the console says which.
    bool Ready() const { return !folder_.empty(); }
    const std::filesystem::path& Folder() const { return folder_; }

    // Registers `function(state, args...)` under `name`, timed in microseconds.
    template <typename Function, typename... Args>
    void Add(const std::string& name, Function&& function, Args&&... args) const {
        Configure(benchmark::RegisterBenchmark(name.c_str(), std::forward<Function>(function),
                                               std::forward<Args>(args)...));
    }

    void Run(benchmark::BenchmarkReporter& reporter) const;

private:
    void Configure(benchmark::internal::Benchmark* run) const;

    bool defaultRepetitions_ = true;
    std::filesystem::path folder_;
};

// The console report (colours only on a terminal) that keeps each benchmark's median real and
// CPU times, or those of its one run when it is not repeated, for a summary at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real;
        double cpu;
    };

    MedianReporter();
    void ReportRuns(const std::vector<Run>& runs) override;

protected:
    // The times by benchmark name, such as "ReadFromFile/CBR".
    const std::map<std::string, Times>& Medians() const { return medians_; }

private:
    std::map<std::string, Times> medians_;
};

} // namespace mirelvo::bench
