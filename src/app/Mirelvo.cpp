// SPDX-License-Identifier: MIT
// The program entry: the application object, the main window and the message loop.
#include <QApplication>

#include <exception>
#include <string>

#include "app/RelatorioDeErro.h"
#include "app/U_FrmZeruDuvIzevaz.h"

// mirelvo [FOLDER]: opens the window at FOLDER, or at the working folder. A FOLDER that does not
// exist is reported, and the window stays at the working folder. Exits with status 0 once the
// window is closed.
int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    QApplication::setApplicationName(
        QString::fromUtf8(mirelvo::TituloDaAplicacao.data(),
                          static_cast<qsizetype>(mirelvo::TituloDaAplicacao.size())));
    QGuiApplication::setDesktopFileName(QStringLiteral("mirelvo"));

    auto* Frm_ZeruDuvIzevaz = new mirelvo::TFrm_ZeruDuvIzevaz();
    QObject::connect(Frm_ZeruDuvIzevaz, &QObject::destroyed, &Application, &QCoreApplication::quit);
    std::string error;
    if (argc > 1) {
        try {
            Frm_ZeruDuvIzevaz->AbrePasta(argv[1]);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    Frm_ZeruDuvIzevaz->show();
    if (!error.empty()) {
        mirelvo::MostraErro(Frm_ZeruDuvIzevaz, error);
    }
    QApplication::exec();
    return 0;
}
