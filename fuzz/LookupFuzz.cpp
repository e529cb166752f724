// SPDX-License-Identifier: MIT
// Fuzz target: the converter's tag lookup on an arbitrary file, by one long-lived converter as
// in a pass, against the same lookup made with fresh readers each reading the file by path.
#include "ReaderState.h"
#include "app/Conversao.h"
#include "app/U_Funcoes.h"
#include "readers/TextRules.h"

namespace {

using namespace mirelvo;

struct Fields {
    std::string title, artist, genre;
};

std::string CleanGenre(const std::string& genre) {
    return std::string(TrimControls(RemoveCaracterInvalido(genre)));
}

// Title, artist and genre as the lookup takes them: nothing unless the file holds usable MPEG
// audio; then from the ID3v2 tag when the file begins with one, else from the ID3v1 tag.
Fields ExpectedLookup(const std::string& path) {
    TMPEGaudio mpeg;
    TID3v2 id3v2;
    TID3v1 id3v1;
    if (!mpeg.ReadFromFile(path) || !mpeg.Valid() || !id3v2.ReadFromFile(path)) {
        return {};
    }
    if (id3v2.TagFound()) {
        return {RemoveCaracterInvalido(id3v2.Title()), RemoveCaracterInvalido(id3v2.Artist()),
                CleanGenre(id3v2.Genre())};
    }
    if (!id3v1.ReadFromFile(path) || !id3v1.TagFound()) {
        return {};
    }
    return {RemoveCaracterInvalido(id3v1.Title()), RemoveCaracterInvalido(id3v1.Artist()),
            CleanGenre(id3v1.Genre())};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<SistemaDeArquivos> disco = SistemaReal();
    static Conversor conversor(*disco);
    const std::string& path = fuzz::WriteScratch(data, size);
    conversor.EsvaziaCampos();
    conversor.CarregaTAG(path);
    const Fields expected = ExpectedLookup(path);
    fuzz::ExpectSame(conversor.GetTitulo(), expected.title, "titles");
    fuzz::ExpectSame(conversor.GetArtista(), expected.artist, "artists");
    fuzz::ExpectSame(conversor.GetGenero(), expected.genre, "genres");
    return 0;
}
