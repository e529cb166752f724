// SPDX-License-Identifier: MIT
// The parts of a composed target: the genre folder's name and the new file name.
#include "app/NomeDestino.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "readers/TextRules.h"

namespace mirelvo {

namespace {

// For example, a tab (0x09), DEL (0x7F) or 0x9D counts here, while 0x80 and the other bytes from
// 0x82 upwards are let through as they are.
constexpr bool ControleEmNome(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F ||
           byte == 0x90 || byte == 0x9D;
}

} // namespace

std::string SemControles(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (ControleEmNome(static_cast<unsigned char>(c))) {
            // Each such byte becomes a space in place, so the length is kept: "a\tb" becomes "a
            // b".
            c = ' ';
        }
    }
    return out;
}

std::string NomeDaPastaDeGenero(std::string_view Genero) {
    const std::string limpo = SemControles(Genero);
    const std::string_view nome = TrimControls(limpo);
    // all_of is true on an empty range, so a genre that is empty after trimming, or is "." or
    // "..", gives an empty folder name.
    if (std::all_of(nome.begin(), nome.end(), [](char c) { return c == '.'; })) {
        return {};
    }
    return platform::AnsiToUtf8(nome);
}

std::string NomeDoArquivo(std::string_view Artista, std::string_view Titulo,
                          std::string_view extensao) {
    // The artist and title are only cleaned of control bytes, not trimmed like the genre.
    std::string nome = platform::AnsiToUtf8(SemControles(Artista));
    nome += " - ";
    nome += platform::AnsiToUtf8(SemControles(Titulo));
    nome += extensao;
    return nome;
}

} // namespace mirelvo
