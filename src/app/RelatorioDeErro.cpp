// SPDX-License-Identifier: MIT
// The error report box.
#include "app/RelatorioDeErro.h"

#include <QMessageBox>
#include <QString>

namespace mirelvo {

std::string TextoDoRelatorio(std::string text) {
    // The comparison is unsigned, so UTF-8 bytes count as above '.': "Falha" becomes "Falha.",
    // while "Falha!" stays as it is, since '!' is below '.'.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

void MostraErro(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::Critical,
                    QString::fromUtf8(TituloDaAplicacao.data(),
                                      static_cast<qsizetype>(TituloDaAplicacao.size())),
                    QString::fromStdString(TextoDoRelatorio(text)), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("RelatorioDeErro"));
    // exec blocks until the user closes the box.
    box.exec();
}

} // namespace mirelvo
