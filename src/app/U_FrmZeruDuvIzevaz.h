// SPDX-License-Identifier: MIT
// The main window: folder and file pickers, the two options and the two conversion passes.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "app/Conversao.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace mirelvo {

class ArvoreDePastas;
class CaixaDeArquivos;
class Painel;
class SeletorDeUnidades;

// The window. It owns its controls and one Conversor (with its readers) for the passes. Every
// close is accepted and deletes the window; the program ends when it is destroyed.
class TFrm_ZeruDuvIzevaz : public QWidget, private FrenteDoPasse {
    Q_OBJECT
public:
    // FormCreate: the controls, at their design size, centred on the screen; the folder tree
    // (which takes the focus) at the working folder. `disco` is the file system the passes
    // change.
    explicit TFrm_ZeruDuvIzevaz(std::unique_ptr<SistemaDeArquivos> disco = SistemaReal());
    // FormDestroy.
    ~TFrm_ZeruDuvIzevaz() override;

    // Makes a folder current in the folder tree, the file list and the drive selector. Throws
    // std::runtime_error, changing nothing, when it names no folder.
    void AbrePasta(const std::string& folder);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CriaPaineis();
    void CriaTopo();
    void CriaBase();
    void CriaAcoes();
    void LigaControles();
    void Centraliza();

    // The handlers, named after their control and event.
    void FormClose(QCloseEvent* event);
    void BFecharClick();
    void BTodasClick();
    void FormDeactivate();
    void FormKeyDown(QKeyEvent* event);
    void ExpandirExecute();
    void BSelecionadasClick();

    // True while the window itself holds the keyboard focus, none of its controls.
    bool JanelaTemOFoco() const;
    // "&Fechar"'s accelerator typed alone: F, only while the focus is on a control that takes no
    // typed characters (a check box) or on the window itself.
    bool AceleradorDeFechar(QKeyEvent* event);

    // FrenteDoPasse: what a pass reads for each file, and the pointer during the pass.
    Opcoes OpcoesAtuais() override;
    void CursorAmpulheta() override;
    void CursorPadrao() override;

    Painel* Panel1 = nullptr;
    Painel* Panel2 = nullptr;
    ArvoreDePastas* DirectoryListBox1 = nullptr;
    Painel* Panel3 = nullptr;
    CaixaDeArquivos* FileListBox1 = nullptr;
    Painel* Panel4 = nullptr;
    SeletorDeUnidades* DriveComboBox1 = nullptr;
    QLabel* Label1 = nullptr;
    Painel* Panel5 = nullptr;
    QPushButton* BFechar = nullptr;
    Painel* Panel6 = nullptr;
    Painel* Panel7 = nullptr;
    QActionGroup* ActionList1 = nullptr;
    QAction* Expandir = nullptr;
    QAction* SelectAll = nullptr;
    QPushButton* BTodas = nullptr;
    QPushButton* BSelecionadas = nullptr;
    QCheckBox* cbgenero = nullptr;
    QCheckBox* cbManter = nullptr;

    std::unique_ptr<SistemaDeArquivos> disco_;
    Conversor conversor_;
};

} // namespace mirelvo
