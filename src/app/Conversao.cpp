// SPDX-License-Identifier: MIT
// The conversion core: tag lookup, the renaming of one file, and the two conversion passes.
#include "app/Conversao.h"

#include <cerrno>
#include <utility>

#include "app/ListaArquivos.h"
#include "app/NomeDestino.h"
#include "app/U_Funcoes.h"
#include "readers/TextRules.h"

namespace mirelvo {

namespace {

// Since Consulta refuses a size at or above this value, a file of exactly 2147483648 bytes is
// already turned away as unreadable.
constexpr std::int64_t kTamanhoMaximo = std::int64_t{1} << 31; // 2 GiB: the readers' limit

// The real file system, through the platform layer.
class Real final : public SistemaDeArquivos {
public:
    // Each override hands its call unchanged to the platform function of the same name, so passes
    // can run against another SistemaDeArquivos without touching the disk.
    platform::PathInfo Examine(const std::string& path) override { return platform::Examine(path); }
    std::optional<platform::FileId> EntryIdentity(const std::string& path) override {
        return platform::EntryIdentity(path);
    }
    bool FolderExists(const std::string& path) override { return platform::FolderExists(path); }
    platform::Status CreateFolder(const std::string& path) override {
        return platform::CreateFolder(path);
    }
    platform::Status MoveFile(const std::string& from, const std::string& to) override {
        return platform::MoveFile(from, to);
    }
    platform::Status CopyFile(const std::string& from, const std::string& to) override {
        return platform::CopyFile(from, to);
    }
    std::vector<std::string> ListaArquivosAudio(const std::string& folder) override {
        // The mirelvo:: qualification is needed: unqualified, the name would find this member and
        // call itself forever.
        return mirelvo::ListaArquivosAudio(folder);
    }
};

// Runs the clean-up of a pass on every path out of it, an escaping error included.
template <typename Laco> void ComLimpeza(ListaDeArquivos& lista, FrenteDoPasse& frente, Laco laco) {
    // Update reads the folder again, so rows of files moved during the pass disappear only after
    // the whole pass.
    const auto limpeza = [&] {
        lista.Update();
        lista.Repaint();
        frente.CursorPadrao();
    };
    // The hourglass is set before the try, so each way out of laco, a throw included, puts the
    // default cursor back.
    frente.CursorAmpulheta();
    try {
        laco();
    } catch (...) {
        limpeza();
        // The same exception goes on to the caller once the list and cursor are restored.
        throw;
    }
    limpeza();
}

void ConverteFocado(Conversor& conversor, ListaDeArquivos& lista, FrenteDoPasse& frente) {
    // FileName is empty when the focused row is not selected; Converte then stops with Ausente,
    // and Convertido still receives that result.
    const std::string arquivo = lista.FileName();
    // The options are fetched again for every file rather than once per pass.
    const Opcoes opcoes = frente.OpcoesAtuais();
    frente.Convertido(conversor.Converte(arquivo, opcoes));
}

} // namespace

std::string TextoDoMotivo(const Resultado& resultado) {
    switch (resultado.Razao) {
    case Motivo::Nenhum:
        return {};
    case Motivo::Ausente:
        return "missing";
    case Motivo::Ilegivel:
        return "unreadable";
    case Motivo::NaoEAudioMPEG:
        return "not-mpeg-audio";
    case Motivo::SemTituloOuArtista:
        return "no-title-or-artist";
    case Motivo::JaNomeado:
        return "already-named";
    case Motivo::DestinoExiste:
        return "target-exists";
    case Motivo::ErroES:
        // Only this reason carries detail: the error number stored by Converte, turned into the
        // system's message.
        return "io-error: " + platform::SystemMessage(resultado.Erro);
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

std::unique_ptr<SistemaDeArquivos> SistemaReal() {
    return std::make_unique<Real>();
}

std::string Extensao(const std::string& FileName) {
    // The dot counts only when no separator comes after it: "song.mp3" gives ".mp3", "a.b/c" gives
    // "", and "track." gives ".".
    const auto at = FileName.find_last_of(".\\/:");
    if (at == std::string::npos || FileName[at] != '.') {
        return {};
    }
    return FileName.substr(at);
}

void Conversor::EsvaziaCampos() {
    Titulo.clear();
    Artista.clear();
    Genero.clear();
}

void Conversor::CarregaTAG(const std::string& FileName) {
    // The reason the lookup stopped for is dropped; callers see only the filled or empty fields.
    Consulta(FileName);
}

// The lookup, with the reason it stopped for; the fields are filled only past the last stop
// that concerns the file itself.
Motivo Conversor::Consulta(const std::string& FileName) {
    if (FileName.empty()) {
        // An empty name, as FileName gives for an unselected row, is answered without asking the
        // disk.
        return Motivo::Ausente;
    }
    const platform::PathInfo info = disco_.Examine(FileName);
    if (info.kind == platform::EntryKind::Missing) {
        return Motivo::Ausente;
    }
    // A folder is no file; other kinds are never opened, so that a FIFO cannot block the pass.
    if (info.kind != platform::EntryKind::Regular || info.size >= kTamanhoMaximo ||
        !Imagem.Open(disco_.OndeLer(FileName))) {
        return Motivo::Ilegivel;
    }
    const Motivo motivo = ConsultaLeitores();
    Imagem.Close(); // nothing stays open while the file is moved or copied
    return motivo;
}

Motivo Conversor::ConsultaLeitores() {
    // Tags are read only from a file that passes the MPEG check; an ID3v2 tag wins, and ID3v1 is
    // read only when there is none.
    if (!LeitorMPEG.ReadFromFile(Imagem) || !LeitorMPEG.Valid()) {
        return Motivo::NaoEAudioMPEG;
    }
    if (!LeitorID3v2.ReadFromFile(Imagem)) {
        return Motivo::Ilegivel;
    }
    if (LeitorID3v2.TagFound()) {
        Titulo = RemoveCaracterInvalido(LeitorID3v2.Title());
        Artista = RemoveCaracterInvalido(LeitorID3v2.Artist());
        Genero = std::string(TrimControls(RemoveCaracterInvalido(LeitorID3v2.Genre())));
        return Motivo::Nenhum;
    }
    if (!LeitorID3v1.ReadFromFile(Imagem)) {
        return Motivo::Ilegivel;
    }
    if (!LeitorID3v1.TagFound()) {
        // No tag at all is no read failure: the fields stay empty, and Converte turns that into
        // SemTituloOuArtista.
        return Motivo::Nenhum;
    }
    Titulo = RemoveCaracterInvalido(LeitorID3v1.Title());
    Artista = RemoveCaracterInvalido(LeitorID3v1.Artist());
    Genero = std::string(TrimControls(RemoveCaracterInvalido(LeitorID3v1.Genre())));
    return Motivo::Nenhum;
}

Resultado Conversor::Converte(const std::string& FileName, const Opcoes& opcoes) {
    Resultado resultado;
    resultado.Arquivo = FileName;

    // Fields and PastaDestino are reset for each file, so a genre folder or title of the previous
    // file never carries over.
    EsvaziaCampos();
    PastaDestino = opcoes.PastaAtual;
    // The extension comes from the old name, not from the tag, so "x.MP3" keeps ".MP3".
    const std::string extensao = Extensao(FileName);
    const Motivo parada = Consulta(FileName);
    if (parada != Motivo::Nenhum) {
        resultado.Razao = parada;
        return resultado;
    }
    // One of the two may be empty; only both empty stops the file.
    if (Titulo.empty() && Artista.empty()) {
        resultado.Razao = Motivo::SemTituloOuArtista;
        return resultado;
    }

    if (opcoes.SepararPorGenero) {
        const std::string genero = NomeDaPastaDeGenero(Genero);
        // An empty folder name from NomeDaPastaDeGenero leaves the file in PastaAtual.
        if (!genero.empty()) {
            const std::string pastaGenero = JuntaCaminho(opcoes.PastaAtual, genero);
            if (!disco_.FolderExists(pastaGenero)) {
                // A failure shows in the move or copy into it.
                disco_.CreateFolder(pastaGenero);
            }
            PastaDestino = pastaGenero;
        }
    }
    const std::string destino =
        JuntaCaminho(PastaDestino, NomeDoArquivo(Artista, Titulo, extensao));
    resultado.Destino = destino;

    const bool copia = opcoes.ManterOriginal;
    const platform::Status status =
        copia ? disco_.CopyFile(FileName, destino) : disco_.MoveFile(FileName, destino);
    if (status == EEXIST) {
        // Neither a move nor a copy replaces a file, so a file already named so is untouched.
        const auto atual = disco_.EntryIdentity(FileName);
        // Equal identities mean the source already has its target name, e.g. "Artist - Title.mp3"
        // renamed onto itself; a missing identity for the source falls through to DestinoExiste.
        if (atual && atual == disco_.EntryIdentity(destino)) {
            resultado.Razao = Motivo::JaNomeado;
            return resultado;
        }
    }
    // Operacao is recorded even when the operation failed; Ok is true only for status 0.
    resultado.Operacao = copia ? Acao::Copiar : Acao::Mover;
    resultado.Ok = status == 0;
    if (status == EEXIST) {
        resultado.Razao = Motivo::DestinoExiste;
    } else if (status != 0) {
        resultado.Razao = Motivo::ErroES;
        resultado.Erro = status;
    }
    return resultado;
}

void ConverterTodas(Conversor& conversor, ListaDeArquivos& lista, FrenteDoPasse& frente) {
    ComLimpeza(lista, frente, [&] {
        lista.SelectAll();
        // The count is taken once; the list is not read again until the clean-up, so moved files
        // keep their rows during the pass.
        const int total = lista.Count();
        for (int i = 0; i < total; ++i) {
            // Moving the focus mark is what makes FileName answer for row i.
            lista.SetItemIndex(i);
            ConverteFocado(conversor, lista, frente);
        }
    });
}

void ConverterSelecionadas(Conversor& conversor, ListaDeArquivos& lista, FrenteDoPasse& frente) {
    ComLimpeza(lista, frente, [&] {
        const int total = lista.Count();
        for (int i = 0; i < total; ++i) {
            // The mark visits every row, unselected ones too, though only selected rows are
            // converted.
            lista.SetItemIndex(i);
            if (lista.Selected(i)) {
                ConverteFocado(conversor, lista, frente);
            }
        }
    });
}

ListaSimples ListaSimples::DaPasta(SistemaDeArquivos& disco, const std::string& folder) {
    ListaSimples lista;
    lista.folder_ = folder;
    lista.names_ = disco.ListaArquivosAudio(folder);
    // A folder listing starts with nothing selected; FileName joins each name to the folder.
    lista.selected_.assign(lista.names_.size(), false);
    return lista;
}

ListaSimples ListaSimples::DosCaminhos(std::vector<std::string> paths) {
    ListaSimples lista;
    lista.names_ = std::move(paths);
    // Given paths start all selected and have no folder, so FileName returns each path as given.
    lista.selected_.assign(lista.names_.size(), true);
    return lista;
}

void ListaSimples::SelectAll() {
    selected_.assign(names_.size(), true);
}

bool ListaSimples::Selected(int index) const {
    // An index outside the list, a negative one included, counts as unselected instead of reading
    // past the vector.
    return index >= 0 && index < Count() && selected_[static_cast<std::size_t>(index)];
}

std::string ListaSimples::FileName() const {
    if (!Selected(focused_)) {
        return {};
    }
    const std::string& name = names_[static_cast<std::size_t>(focused_)];
    return folder_ ? JuntaCaminho(*folder_, name) : name;
}

} // namespace mirelvo
