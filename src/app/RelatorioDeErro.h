// SPDX-License-Identifier: MIT
// The application's title and its error report box, shown for an error that ends what the user
// asked for.
#pragma once

#include <exception>
#include <string>
#include <string_view>

class QWidget;

namespace mirelvo {

// The application title: the caption of error boxes and the application's name.
inline constexpr std::string_view TituloDaAplicacao = "Conversor de ID3 Mirelvo";

// The text of an error as the box shows it: a full stop is added when the last character's code
// is above that of the full stop (letters and digits are; bytes of UTF-8 sequences too).
std::string TextoDoRelatorio(std::string text);

// Shows the error box: the text, TituloDaAplicacao as caption, the error icon and an OK button.
// Modal; returns when the user closes it.
void MostraErro(QWidget* parent, const std::string& text);

// Runs an action of the user's; an error that escapes it is shown by MostraErro and goes no
// further, so the window stays usable.
template <class Acao> void ComRelatorio(QWidget* parent, Acao&& acao) {
    std::string text;
    try {
        acao();
        return;
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
        text = "Erro desconhecido";
    }
    MostraErro(parent, text);
}

} // namespace mirelvo
