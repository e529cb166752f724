// SPDX-License-Identifier: MIT
// Text helpers of the converter.
#include "app/U_Funcoes.h"

#include <algorithm>
#include <array>

namespace mirelvo {

namespace {
// The characters that file names cannot hold, in the order they are replaced.
constexpr std::array<char, 9> kInvalidos = {'\\', '/', ':', '*', '?', '"', '<', '>', '|'};
} // namespace

std::string RemoveCaracterInvalido(std::string Text) {
    for (const char invalido : kInvalidos) {
        std::replace(Text.begin(), Text.end(), invalido, ' ');
    }
    return Text;
}

} // namespace mirelvo
