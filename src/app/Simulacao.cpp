// SPDX-License-Identifier: MIT
// The dry run's file system: the real one as read, with the run's changes kept in memory.
#include <cerrno>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "app/Conversao.h"
#include "app/ListaArquivos.h"

namespace mirelvo {

namespace {

using platform::EntryKind;
using platform::FileId;
using platform::PathInfo;

// A path split into its folder and its last name; "x" lies in ".", "/x" in "/".
std::pair<std::string, std::string> Divide(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const auto barra = path.rfind('/');
    if (barra == std::string::npos) {
        return {".", path};
    }
    return {barra == 0 ? std::string("/") : path.substr(0, barra), path.substr(barra + 1)};
}

bool NomeProprio(const std::string& nome) {
    return !nome.empty() && nome != "." && nome != ".." && nome != "/";
}

// A name in the run's view: its folder's identity and the name in it, so that "./a" and "a"
// are one entry.
struct Chave {
    FileId pasta;
    std::string nome;
    friend bool operator<(const Chave& a, const Chave& b) {
        return std::tie(a.pasta.device, a.pasta.inode, a.nome) <
               std::tie(b.pasta.device, b.pasta.inode, b.nome);
    }
};

// What the run did to one name: a file it put there, or the name it emptied.
struct Entrada {
    bool presente = false;
    PathInfo info;       // the object reached through the name
    FileId identidade;   // the entry itself (a moved link keeps its own)
    std::string leitura; // a real path to the bytes
};

class Simulada final : public SistemaDeArquivos {
public:
    PathInfo Examine(const std::string& path) override {
        if (const auto pasta = PastaCriada(path)) {
            return PathInfo{EntryKind::Folder, 0, *pasta};
        }
        const Entrada* entrada = Procura(path);
        if (entrada == nullptr) {
            return ForaDaVista(path) ? PathInfo{} : platform::Examine(path);
        }
        return entrada->presente ? entrada->info : PathInfo{};
    }

    std::optional<FileId> EntryIdentity(const std::string& path) override {
        if (const auto pasta = PastaCriada(path)) {
            return pasta;
        }
        const Entrada* entrada = Procura(path);
        if (entrada == nullptr) {
            return ForaDaVista(path) ? std::nullopt : platform::EntryIdentity(path);
        }
        return entrada->presente ? std::optional<FileId>(entrada->identidade) : std::nullopt;
    }

    bool FolderExists(const std::string& path) override { return Pasta(path).has_value(); }

    platform::Status CreateFolder(const std::string& path) override {
        const auto [pai, nome] = Divide(path);
        if (!NomeProprio(nome) || EntryIdentity(path)) {
            return EEXIST;
        }
        const auto idPai = Pasta(pai);
        if (!idPai) {
            return FaltaDePasta(pai);
        }
        const FileId nova{kDispositivoSimulado, ++ultimoInode_};
        pastasCriadas_[Chave{*idPai, nome}] = nova;
        return 0;
    }

    platform::Status MoveFile(const std::string& from, const std::string& to) override {
        const auto origem = EntradaAtual(from);
        if (!origem) {
            return ENOENT;
        }
        if (const platform::Status falha = Destino(to)) {
            return falha;
        }
        entradas_[*ChaveDe(to)] = *origem;
        entradas_[*ChaveDe(from)] = Entrada{};
        return 0;
    }

    platform::Status CopyFile(const std::string& from, const std::string& to) override {
        const PathInfo info = Examine(from);
        if (info.kind == EntryKind::Missing) {
            return ENOENT;
        }
        if (const platform::Status falha = Destino(to)) {
            return falha;
        }
        if (info.kind != EntryKind::Regular) {
            return info.kind == EntryKind::Folder ? EISDIR : EINVAL;
        }
        Entrada copia;
        copia.presente = true;
        copia.info =
            PathInfo{EntryKind::Regular, info.size, {kDispositivoSimulado, ++ultimoInode_}};
        copia.identidade = copia.info.id;
        copia.leitura = OndeLer(from);
        entradas_[*ChaveDe(to)] = copia;
        return 0;
    }

    std::string OndeLer(const std::string& path) override {
        const Entrada* entrada = Procura(path);
        return entrada != nullptr && entrada->presente ? entrada->leitura : path;
    }

    std::vector<std::string> ListaArquivosAudio(const std::string& folder) override {
        const auto idPasta = Pasta(folder);
        if (!idPasta) {
            return {};
        }
        std::set<std::string> nomes;
        if (!EhSimulada(*idPasta)) {
            for (std::string& nome : mirelvo::ListaArquivosAudio(folder)) {
                nomes.insert(std::move(nome));
            }
        }
        for (const auto& [chave, entrada] : entradas_) {
            if (!(chave.pasta == *idPasta)) {
                continue;
            }
            if (entrada.presente && entrada.info.kind == EntryKind::Regular) {
                nomes.insert(chave.nome);
            } else if (!entrada.presente) {
                nomes.erase(chave.nome);
            }
        }
        std::vector<std::string> lista(nomes.begin(), nomes.end());
        OrdenaArquivosAudio(lista);
        return lista;
    }

private:
    static constexpr std::uint64_t kDispositivoSimulado = std::numeric_limits<std::uint64_t>::max();

    static bool EhSimulada(const FileId& id) { return id.device == kDispositivoSimulado; }

    // The identity of the folder at `path`, as the run sees it.
    std::optional<FileId> Pasta(const std::string& path) {
        const auto [pai, nome] = Divide(path);
        if (NomeProprio(nome) && !(entradas_.empty() && pastasCriadas_.empty())) {
            const auto idPai = Pasta(pai); // a shorter path: the walk ends
            if (!idPai) {
                return std::nullopt;
            }
            const Chave chave{*idPai, nome};
            if (const auto criada = pastasCriadas_.find(chave); criada != pastasCriadas_.end()) {
                return criada->second;
            }
            if (entradas_.count(chave) != 0 || EhSimulada(*idPai)) {
                return std::nullopt; // only files pass through the run's entries
            }
        }
        // Real folders do not change during a dry run.
        const auto lida = pastasReais_.find(path);
        if (lida != pastasReais_.end()) {
            return lida->second;
        }
        const PathInfo info = platform::Examine(path);
        std::optional<FileId> id;
        if (info.kind == EntryKind::Folder) {
            id = info.id;
        }
        pastasReais_.emplace(path, id);
        return id;
    }

    // A folder that the run created, when `path` names one.
    std::optional<FileId> PastaCriada(const std::string& path) {
        if (pastasCriadas_.empty()) {
            return std::nullopt;
        }
        const auto chave = ChaveDe(path);
        if (!chave) {
            return std::nullopt;
        }
        const auto it = pastasCriadas_.find(*chave);
        return it == pastasCriadas_.end() ? std::nullopt : std::optional<FileId>(it->second);
    }

    // True when `path` lies inside a folder that exists only in the run, so the real file
    // system must not be asked about it.
    bool ForaDaVista(const std::string& path) {
        if (pastasCriadas_.empty()) {
            return false;
        }
        const auto pai = Pasta(Divide(path).first);
        return pai && EhSimulada(*pai);
    }

    std::optional<Chave> ChaveDe(const std::string& path) {
        const auto [pai, nome] = Divide(path);
        if (!NomeProprio(nome)) {
            return std::nullopt;
        }
        const auto idPai = Pasta(pai);
        if (!idPai) {
            return std::nullopt;
        }
        return Chave{*idPai, nome};
    }

    const Entrada* Procura(const std::string& path) {
        if (entradas_.empty()) {
            return nullptr;
        }
        const auto chave = ChaveDe(path);
        if (!chave) {
            return nullptr;
        }
        const auto it = entradas_.find(*chave);
        return it == entradas_.end() ? nullptr : &it->second;
    }

    // The entry at `path` as a move would take it: the link itself, not what it leads to.
    std::optional<Entrada> EntradaAtual(const std::string& path) {
        if (const Entrada* entrada = Procura(path)) {
            return entrada->presente ? std::optional<Entrada>(*entrada) : std::nullopt;
        }
        if (ForaDaVista(path) || !ChaveDe(path)) {
            return std::nullopt;
        }
        const auto identidade = platform::EntryIdentity(path);
        if (!identidade) {
            return std::nullopt;
        }
        Entrada entrada;
        entrada.presente = true;
        entrada.info = platform::Examine(path);
        entrada.identidade = *identidade;
        entrada.leitura = path;
        return entrada;
    }

    // Why nothing can be put at `to`, or 0.
    platform::Status Destino(const std::string& to) {
        const auto [pai, nome] = Divide(to);
        if (!NomeProprio(nome)) {
            return EEXIST;
        }
        if (!Pasta(pai)) {
            return FaltaDePasta(pai);
        }
        return EntryIdentity(to) ? EEXIST : 0;
    }

    // The error for a path whose folder is not there: ENOTDIR when something else is.
    platform::Status FaltaDePasta(const std::string& pai) {
        return Examine(pai).kind == EntryKind::Missing ? ENOENT : ENOTDIR;
    }

    std::map<Chave, Entrada> entradas_;
    std::map<Chave, FileId> pastasCriadas_;
    std::map<std::string, std::optional<FileId>> pastasReais_;
    std::uint64_t ultimoInode_ = 0;
};

} // namespace

std::unique_ptr<SistemaDeArquivos> Simulacao() {
    return std::make_unique<Simulada>();
}

} // namespace mirelvo
