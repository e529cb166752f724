// SPDX-License-Identifier: MIT
// The conversion core: tag lookup, the renaming of one file, and the two conversion passes.
// Toolkit-free; the window and mirelvo-cli both drive it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileImage.h"
#include "platform/FileServices.h"
#include "readers/ID3v1.h"
#include "readers/ID3v2.h"
#include "readers/MPEGaudio.h"

namespace mirelvo {

// What the front end says for each file, read at the moment the file is converted.
struct Opcoes {
    bool SepararPorGenero = false; // "Separar por Gênero"
    bool ManterOriginal = false;   // "Manter arquivo original"
    std::string PastaAtual;        // the current folder: the default target folder
};

enum class Acao { Mover, Copiar, Pular };

// Why a file stayed as it was; the first that applies.
enum class Motivo {
    Nenhum,             // converted
    Ausente,            // "missing": nothing at the path when its turn came
    Ilegivel,           // "unreadable": not a regular file, 2 GiB or more, or cannot be opened
    NaoEAudioMPEG,      // "not-mpeg-audio"
    SemTituloOuArtista, // "no-title-or-artist"
    JaNomeado,          // "already-named": the composed name names this very file
    DestinoExiste,      // "target-exists"
    ErroES              // "io-error: " and the system's message
};

// What became of one file.
struct Resultado {
    std::string Arquivo;                // the path as the pass gave it
    std::optional<std::string> Destino; // the composed new path, when the file qualifies
    Acao Operacao = Acao::Pular;
    std::optional<bool> Ok; // whether the move or copy succeeded; empty for a skip
    Motivo Razao = Motivo::Nenhum;
    int Erro = 0; // the errno value behind Motivo::ErroES
};

// The reason as mirelvo-cli writes it ("missing", ..., "io-error: No space left on device"),
// empty for Motivo::Nenhum.
std::string TextoDoMotivo(const Resultado& resultado);

// The file system as a conversion sees it: the real one, or a dry run's view of it.
class SistemaDeArquivos {
public:
    virtual ~SistemaDeArquivos() = default;
    virtual platform::PathInfo Examine(const std::string& path) = 0;
    virtual std::optional<platform::FileId> EntryIdentity(const std::string& path) = 0;
    virtual bool FolderExists(const std::string& path) = 0;
    virtual platform::Status CreateFolder(const std::string& path) = 0;
    virtual platform::Status MoveFile(const std::string& from, const std::string& to) = 0;
    virtual platform::Status CopyFile(const std::string& from, const std::string& to) = 0;
    // Where the readers find the bytes of the file at `path`.
    virtual std::string OndeLer(const std::string& path) { return path; }
    // The folder's audio files by the file list's rule (ListaArquivosAudio).
    virtual std::vector<std::string> ListaArquivosAudio(const std::string& folder) = 0;
};

// The real file system, through the platform layer.
std::unique_ptr<SistemaDeArquivos> SistemaReal();

// A dry run: reads the real file system and changes nothing on it, keeping the moves, copies
// and folders of the run in memory so that later files see them.
std::unique_ptr<SistemaDeArquivos> Simulacao();

// Owns the three readers and the per-file fields; converts one file at a time.
class Conversor {
public:
    explicit Conversor(SistemaDeArquivos& disco) : disco_(disco) {}

    // Empties Titulo, Artista and Genero.
    void EsvaziaCampos();

    // Looks up the tags of the file: fills Titulo, Artista and Genero when the file holds usable
    // MPEG audio and a tag, else leaves them untouched.
    void CarregaTAG(const std::string& FileName);

    // Converts one file given by its path, with the options read for it now.
    Resultado Converte(const std::string& FileName, const Opcoes& opcoes);

    const std::string& GetTitulo() const { return Titulo; }
    const std::string& GetArtista() const { return Artista; }
    const std::string& GetGenero() const { return Genero; }
    const std::string& GetPastaDestino() const { return PastaDestino; }

private:
    Motivo Consulta(const std::string& FileName);
    // The readers' part of the lookup, on the file open in Imagem.
    Motivo ConsultaLeitores();

    SistemaDeArquivos& disco_;
    // The file being looked up, opened once for all three readers: each reads what it reads
    // from its own path, from one read of the file's head and one of its tail.
    platform::FileImage Imagem;
    TMPEGaudio LeitorMPEG;
    TID3v1 LeitorID3v1;
    TID3v2 LeitorID3v2;
    std::string Titulo;
    std::string Artista;
    std::string Genero;
    std::string PastaDestino;
};

// The extension of a path: from its last "." to the end when no "/", "\" or ":" follows that
// dot, else empty.
std::string Extensao(const std::string& FileName);

// What a pass needs of the file list it runs over.
class ListaDeArquivos {
public:
    virtual ~ListaDeArquivos() = default;
    virtual void SelectAll() = 0;
    virtual int Count() const = 0;
    // Moves the focus mark to a row; the selection does not change.
    virtual void SetItemIndex(int index) = 0;
    virtual bool Selected(int index) const = 0;
    // The path of the focused row; empty when that row is not selected.
    virtual std::string FileName() const = 0;
    // Re-reads the folder; no row is selected afterwards.
    virtual void Update() = 0;
    virtual void Repaint() = 0;
};

// What a pass reads from and tells the front end.
class FrenteDoPasse {
public:
    virtual ~FrenteDoPasse() = default;
    // Read afresh for each file.
    virtual Opcoes OpcoesAtuais() = 0;
    virtual void CursorAmpulheta() = 0;
    virtual void CursorPadrao() = 0;
    // Called after each file the pass converted.
    virtual void Convertido(const Resultado&) {}
};

// The pass over all files: selects every row, then converts each in list order. The clean-up
// (list re-read and repainted, default pointer) runs on every path, an escaping error included.
void ConverterTodas(Conversor& conversor, ListaDeArquivos& lista, FrenteDoPasse& frente);

// The pass over the selected files, in list order; the same clean-up.
void ConverterSelecionadas(Conversor& conversor, ListaDeArquivos& lista, FrenteDoPasse& frente);

// A file list without a window: a folder's audio files, or paths given one by one.
class ListaSimples : public ListaDeArquivos {
public:
    // The audio files of a folder, as the window's file list shows them; none selected.
    static ListaSimples DaPasta(SistemaDeArquivos& disco, const std::string& folder);
    // The given paths as they are, all selected.
    static ListaSimples DosCaminhos(std::vector<std::string> paths);

    void SelectAll() override;
    int Count() const override { return static_cast<int>(names_.size()); }
    void SetItemIndex(int index) override { focused_ = index; }
    bool Selected(int index) const override;
    std::string FileName() const override;
    void Update() override {}
    void Repaint() override {}

private:
    // A folder's list keeps the names alone and joins the folder to one when asked for it, so
    // that a list of many files costs little more than their names.
    std::optional<std::string> folder_;
    std::vector<std::string> names_;
    std::vector<bool> selected_;
    int focused_ = -1;
};

} // namespace mirelvo
