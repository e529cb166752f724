// SPDX-License-Identifier: MIT
// The parts of a composed target: the genre folder's name and the new file name.
#pragma once

#include <string>
#include <string_view>

namespace mirelvo {

// Tag text with the bytes that must not reach a name made blank: NUL, 0x01-0x1F, 0x7F and the
// five bytes that stand for C1 controls (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::string SemControles(std::string_view text);

// The genre folder's name as UTF-8: the genre without control bytes, trimmed; empty when
// nothing but dots would remain, so that a tag never leads out of the chosen folder.
std::string NomeDaPastaDeGenero(std::string_view Genero);

// "Artist - Title" and the extension, the tag texts without control bytes, as UTF-8; the
// extension comes from the old name and is kept as it is.
std::string NomeDoArquivo(std::string_view Artista, std::string_view Titulo,
                          std::string_view extensao);

} // namespace mirelvo
