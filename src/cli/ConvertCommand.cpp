// SPDX-License-Identifier: MIT
// `mirelvo-cli convert`: a conversion pass over folders and files.
#include "cli/ConvertCommand.h"

#include <cerrno>
#include <chrono>
#include <ostream>

#include "cli/TextOutput.h"
#include "platform/FileServices.h"

namespace mirelvo::cli {

namespace {

using Json = nlohmann::ordered_json;

const char* ActionName(Acao acao) {
    switch (acao) {
    case Acao::Mover:
        return "move";
    case Acao::Copiar:
        return "copy";
    case Acao::Pular:
        return "skip";
    }
    // Reached only for a value outside the three enumerators, which is reported as a skip.
    return "skip";
}

// Shows "converted N of M" on a terminal, at most every tenth of a second, once a pass has
// run for half a second; the line is cleared at the end.
class Progress {
public:
    explicit Progress(std::ostream* out) : out_(out) {}
    // Clearing here also erases the progress line when a pass leaves through an exception.
    ~Progress() { Clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void StartPass(int total) {
        total_ = total;
        done_ = 0;
        start_ = Clock::now();
        // shownAt_ starts at start_, so the first display waits for the 500 ms. Example: steps at
        // 0.30 s and 0.55 s show nothing and then the count, one at 0.60 s is held back (only 50
        // ms later), and one at 0.66 s shows.
        shownAt_ = start_;
    }

    void Step() {
        // Counted even when there is no terminal, so the count stays right.
        ++done_;
        if (out_ == nullptr) {
            return;
        }
        const auto now = Clock::now();
        if (now - start_ < std::chrono::milliseconds(500) ||
            now - shownAt_ < std::chrono::milliseconds(100)) {
            return;
        }
        shownAt_ = now;
        *out_ << "\rmirelvo-cli: converted " << done_ << " of " << total_ << " files" << std::flush;
        shown_ = true;
    }

    void Clear() {
        if (shown_) {
            *out_ << "\r\x1b[K" << std::flush;
            shown_ = false;
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    std::ostream* out_;
    int total_ = 0;
    int done_ = 0;
    Clock::time_point start_;
    Clock::time_point shownAt_;
    bool shown_ = false;
};

// The front end of a pass without a window: fixed options, one line written per file.
class Front final : public FrenteDoPasse {
public:
    Front(const ConvertOptions& options, std::ostream& out, Progress& progress)
        : options_(options), out_(out), progress_(progress) {}

    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    bool AnyFailed() const { return anyFailed_; }

    Opcoes OpcoesAtuais() override { return Opcoes{options_.genre, options_.keep, folder_}; }
    void CursorAmpulheta() override {}
    void CursorPadrao() override {}

    void Convertido(const Resultado& resultado) override {
        // Ok is optional: an empty Ok compares unequal to false, so only an attempt that really
        // failed marks the run as failed.
        if (resultado.Ok == false) {
            anyFailed_ = true;
        }
        // The progress line is erased before the result is written and redrawn by Step after it,
        // so the two never share a line.
        progress_.Clear();
        if (options_.json) {
            // The object is written compact on one line, with invalid UTF-8 replaced rather than
            // thrown on.
            out_ << ConvertJson(resultado, options_.dryRun)
                        .dump(-1, ' ', false, Json::error_handler_t::replace)
                 << '\n';
        } else {
            out_ << ConvertText(resultado, options_.dryRun) << '\n';
        }
        out_.flush();
        progress_.Step();
    }

private:
    const ConvertOptions& options_;
    std::ostream& out_;
    Progress& progress_;
    std::string folder_;
    bool anyFailed_ = false;
};

// The PATHs that name nothing, each with a message.
bool AllPathsExist(const std::vector<std::string>& paths, std::ostream& err) {
    bool all = true;
    for (const std::string& path : paths) {
        if (platform::Examine(path).kind == platform::EntryKind::Missing) {
            err << "mirelvo-cli: " << ForTerminal(path) << ": " << platform::SystemMessage(ENOENT)
                << '\n';
            all = false;
        }
    }
    return all;
}

} // namespace

// Keys keep their insertion order, because ordered_json is used. An empty Ok, an absent target and
// an empty reason each become null.
Json ConvertJson(const Resultado& resultado, bool /*dryRun*/) {
    const std::string reason = TextoDoMotivo(resultado);
    return Json{
        {"path", resultado.Arquivo},
        {"target", resultado.Destino ? Json(*resultado.Destino) : Json(nullptr)},
        {"action", ActionName(resultado.Operacao)},
        {"ok", resultado.Ok ? Json(*resultado.Ok) : Json(nullptr)},
        {"reason", reason.empty() ? Json(nullptr) : Json(reason)},
    };
}

std::string ConvertText(const Resultado& resultado, bool dryRun) {
    const std::string path = ForTerminal(resultado.Arquivo);
    const std::string reason = TextoDoMotivo(resultado);
    if (resultado.Operacao == Acao::Pular) {
        return "skipped " + path + " (" + reason + ")";
    }
    const bool move = resultado.Operacao == Acao::Mover;
    std::string verb;
    // An empty Ok takes the "not" branch. Example: Mover with Ok true and no dry run gives "moved
    // a.mp3 -> b/a.mp3"; the same with a dry run gives "would move …".
    if (resultado.Ok == true) {
        verb = dryRun ? (move ? "would move " : "would copy ") : (move ? "moved " : "copied ");
    } else {
        verb = dryRun ? (move ? "would not move " : "would not copy ")
                      : (move ? "not moved " : "not copied ");
    }
    // A missing target prints as an empty text after the arrow.
    std::string line = verb + path + " -> " + ForTerminal(resultado.Destino.value_or(""));
    if (!reason.empty()) {
        line += " (" + reason + ")";
    }
    return line;
}

std::string FolderOf(const std::string& path) {
    // Examples: "a.mp3" gives ".", "/a.mp3" gives "/", and "x/y/a.mp3" gives "x/y".
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

int RunConvert(const ConvertOptions& options, std::ostream& out, std::ostream& err,
               std::ostream* progressOut) {
    // Every path is checked before the file system is built, so a missing path changes nothing.
    if (!AllPathsExist(options.paths, err)) {
        return 2;
    }
    // A dry run converts through the simulation, so nothing on disk changes; one Conversor serves
    // every path.
    const auto disco = options.dryRun ? Simulacao() : SistemaReal();
    Conversor conversor(*disco);
    Progress progress(progressOut);
    Front front(options, out, progress);
    for (const std::string& path : options.paths) {
        if (disco->Examine(path).kind == platform::EntryKind::Folder) {
            // A folder is converted whole, with the folder itself as the Opcoes folder; any other
            // path becomes a one-item list, converted in the folder its path names.
            ListaSimples lista = ListaSimples::DaPasta(*disco, path);
            front.SetFolder(path);
            progress.StartPass(lista.Count());
            ConverterTodas(conversor, lista, front);
        } else {
            ListaSimples lista = ListaSimples::DosCaminhos({path});
            front.SetFolder(FolderOf(path));
            progress.StartPass(lista.Count());
            ConverterSelecionadas(conversor, lista, front);
        }
    }
    progress.Clear();
    // Status 1 when any file in any pass failed, else 0.
    return front.AnyFailed() ? 1 : 0;
}

} // namespace mirelvo::cli
