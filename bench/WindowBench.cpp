// SPDX-License-Identifier: MIT
// The window's "Converter Todas" pass against mirelvo-cli convert's pass on the same folder of
// tagged MP3s, in interleaved rounds: the window's median time over the command line's.
#include <QApplication>
#include <QPushButton>
#include <QtTest>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>

#include "BenchSupport.h"
#include "app/U_FrmZeruDuvIzevaz.h"
#include "cli/ConvertCommand.h"

namespace {

namespace fs = std::filesystem;
using mirelvo::bench::MedianReporter;
using mirelvo::bench::Session;
using mirelvo::bench::Signal;
using mirelvo::bench::WriteFile;

// The folder sizes measured.
constexpr int kFolderSizes[] = {2000, 10000};

constexpr std::string_view kWindowPass = "WindowPass";
constexpr std::string_view kCliPass = "CliPass";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Syncsafe32(std::uint32_t value) {
    return {static_cast<char>(value >> 21 & 0x7F), static_cast<char>(value >> 14 & 0x7F),
            static_cast<char>(value >> 7 & 0x7F), static_cast<char>(value & 0x7F)};
}

std::string BigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16 & 0xFF),
            static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

// An ID3v2.3 text frame in Latin-1.
std::string TextFrame(std::string_view id, std::string_view text) {
    const std::string data = std::string(1, '\0') + std::string(text);
    return std::string(id) + BigEndian32(static_cast<std::uint32_t>(data.size())) +
           std::string(2, '\0') + data;
}

// An ID3v2.3 tag with a title and an artist, and some padding.
std::string ID3v2Tag(std::string_view title, std::string_view artist) {
    const std::string body =
        TextFrame("TIT2", title) + TextFrame("TPE1", artist) + std::string(64, '\0');
    return std::string("ID3\x03\x00\x00", 6) + Syncsafe32(static_cast<std::uint32_t>(body.size())) +
           body;
}

// One second of the test signal as lame encodes it at 128 kbit/s; empty when lame is missing
// or fails.
std::string LameStream(const fs::path& folder) {
    const fs::path raw = folder / "signal.raw";
    const fs::path mp3 = folder / "signal.mp3";
    WriteFile(raw.string(), Signal(1));
    const std::string command =
        "lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s -b 128 '" +
        raw.string() + "' '" + mp3.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    std::string stream = ReadFile(mp3);
    fs::remove(raw);
    fs::remove(mp3);
    return stream;
}

// A folder of tagged MP3s to convert, never converted itself: each pass works on a copy.
struct Corpus {
    fs::path folder;
    int files = 0;
};

// A folder of `files` tagged MP3s: one stream, one artist, a title of its own for each file.
fs::path MakeFolder(const fs::path& parent, const std::string& stream, int files) {
    const fs::path folder = parent / ("template-" + std::to_string(files));
    fs::create_directory(folder);
    for (int i = 0; i < files; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%05d", i);
        WriteFile((folder / ("track" + std::string(number) + ".mp3")).string(),
                  ID3v2Tag("Title " + std::string(number), "Bench Artist") + stream);
    }
    return folder;
}

// A fresh copy of the template folder to convert; the timer is paused by the caller.
fs::path FreshCopy(const fs::path& folder) {
    const fs::path work = folder.parent_path() / "work";
    fs::remove_all(work);
    fs::copy(folder, work, fs::copy_options::recursive);
    return work;
}

// Every pending event handled: posted events, then the paints they cause.
void HandleEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The window on a fresh copy of the folder, "Converter Todas" clicked; the time runs from the
// click until the list is re-read and painted.
void WindowPass(benchmark::State& state, const Corpus& corpus) {
    const fs::path& folder = corpus.folder;
    mirelvo::TFrm_ZeruDuvIzevaz window;
    window.show();
    HandleEvents();
    auto* button = window.findChild<QPushButton*>(QStringLiteral("BTodas"));
    if (button == nullptr) {
        state.SkipWithError("the window has no BTodas button");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path work = FreshCopy(folder);
        window.AbrePasta(work.string());
        HandleEvents();
        state.ResumeTiming();
        QTest::mouseClick(button, Qt::LeftButton);
        HandleEvents();
        state.PauseTiming();
        const bool converted = fs::exists(work / "Bench Artist - Title 00000.mp3");
        window.AbrePasta(folder.parent_path().string()); // the list lets go of the copy
        fs::remove_all(work);
        state.ResumeTiming();
        if (!converted) {
            state.SkipWithError("the window did not convert the folder");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * corpus.files);
}

// The command line's pass on a fresh copy of the folder, lines written to a null stream, no
// progress.
void CliPass(benchmark::State& state, const Corpus& corpus) {
    const fs::path& folder = corpus.folder;
    std::ostream null(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        mirelvo::cli::ConvertOptions options;
        options.paths = {FreshCopy(folder).string()};
        state.ResumeTiming();
        const int status = mirelvo::cli::RunConvert(options, null, null, nullptr);
        state.PauseTiming();
        const fs::path work = options.paths.front();
        const bool converted = fs::exists(work / "Bench Artist - Title 00000.mp3");
        fs::remove_all(work);
        state.ResumeTiming();
        if (status != 0 || !converted) {
            state.SkipWithError("the command line did not convert the folder");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * corpus.files);
}

// The console report, then the window's median time over the command line's for each folder.
class PassReporter : public MedianReporter {
public:
    void Finalize() override {
        MedianReporter::Finalize();
        for (const int files : kFolderSizes) {
            const std::string size = "/" + std::to_string(files);
            const auto window = Medians().find(std::string(kWindowPass) + size);
            const auto cli = Medians().find(std::string(kCliPass) + size);
            if (window == Medians().end() || cli == Medians().end() || cli->second.real <= 0) {
                continue;
            }
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.2f", window->second.real / cli->second.real);
            GetOutputStream() << "window pass / cli pass: " << ratio << "x (" << files
                              << " files)\n";
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const Session session(argc, argv);
    if (!session.Ready()) {
        return 1;
    }
    const std::string stream = LameStream(session.Folder());
    if (stream.empty()) {
        std::cerr << "lame is missing or failed: no samples\n";
        return 1;
    }
    for (const int files : kFolderSizes) {
        const fs::path parent = session.Folder() / std::to_string(files);
        fs::create_directory(parent);
        const Corpus corpus{MakeFolder(parent, stream, files), files};
        const std::string size = "/" + std::to_string(files);
        session.Add(std::string(kWindowPass) + size, WindowPass, corpus);
        session.Add(std::string(kCliPass) + size, CliPass, corpus);
    }
    PassReporter reporter;
    session.Run(reporter);
    return 0;
}
