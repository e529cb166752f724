// SPDX-License-Identifier: MIT
// The file list's rule: which names of a folder a conversion pass sees, and in what order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirelvo {

// True for a name that ends in ".mp3", ".wav" or ".wma" in any ASCII case and does not begin
// with a dot (a hidden file).
bool NomeDeAudio(std::string_view name);

// Orders names by their bytes with A-Z folded to a-z, ties broken by the raw bytes.
bool VemAntes(std::string_view a, std::string_view b);

// The audio files of a folder, by name without folder: the names NomeDeAudio accepts that name
// a regular file (a symbolic link to one counts), sorted by VemAntes. Empty when the folder
// cannot be read.
std::vector<std::string> ListaArquivosAudio(const std::string& folder);

// Sorts names by VemAntes and keeps those NomeDeAudio accepts; for listings that come from
// elsewhere (a dry run's view of a folder).
void OrdenaArquivosAudio(std::vector<std::string>& names);

// Joins a folder and a name with one "/", none added after a folder that ends in one.
std::string JuntaCaminho(std::string_view folder, std::string_view name);

} // namespace mirelvo
