// SPDX-License-Identifier: MIT
// The file list's rule: audio names, their order, and the listing of a folder.
#include "app/ListaArquivos.h"

#include <algorithm>
#include <array>

#include "platform/FileServices.h"

namespace mirelvo {

namespace {

// The extensions of the file list's mask, in lower case.
constexpr std::array<std::string_view, 3> kExtensoes{".mp3", ".wav", ".wma"};

// A-Z folded to a-z; every other byte, 0x80 and above included, as it is.
constexpr unsigned char Minuscula(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

bool TerminaEm(std::string_view name, std::string_view extensao) {
    if (name.size() < extensao.size()) {
        return false;
    }
    const std::string_view fim = name.substr(name.size() - extensao.size());
    return std::equal(fim.begin(), fim.end(), extensao.begin(),
                      [](char a, char b) { return Minuscula(a) == static_cast<unsigned char>(b); });
}

// Compares byte by byte through `key`: negative, zero or positive.
template <typename Key> int Compara(std::string_view a, std::string_view b, Key key) {
    const std::size_t comum = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < comum; ++i) {
        const unsigned char x = key(a[i]);
        const unsigned char y = key(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

bool NomeDeAudio(std::string_view name) {
    if (name.empty() || name.front() == '.') {
        return false;
    }
    return std::any_of(kExtensoes.begin(), kExtensoes.end(),
                       [name](std::string_view extensao) { return TerminaEm(name, extensao); });
}

bool VemAntes(std::string_view a, std::string_view b) {
    const int dobrado = Compara(a, b, Minuscula);
    if (dobrado != 0) {
        return dobrado < 0;
    }
    return Compara(a, b, [](char c) { return static_cast<unsigned char>(c); }) < 0;
}

std::vector<std::string> ListaArquivosAudio(const std::string& folder) {
    std::vector<platform::FolderEntry> entries;
    std::vector<std::string> names;
    if (platform::ReadFolder(folder, entries, NomeDeAudio) != 0) {
        return names;
    }
    for (platform::FolderEntry& entry : entries) {
        if (entry.regularFile) {
            names.push_back(std::move(entry.name));
        }
    }
    std::sort(names.begin(), names.end(), VemAntes);
    return names;
}

void OrdenaArquivosAudio(std::vector<std::string>& names) {
    std::erase_if(names, [](const std::string& name) { return !NomeDeAudio(name); });
    std::sort(names.begin(), names.end(), VemAntes);
}

std::string JuntaCaminho(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

} // namespace mirelvo
