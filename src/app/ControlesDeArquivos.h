// SPDX-License-Identifier: MIT
// The three linked file-system controls of the window: drive selector, folder tree, file list.
#pragma once

#include <QComboBox>
#include <QListWidget>

#include <map>
#include <string>

#include "app/Conversao.h"

namespace mirelvo {

// The drive selector: the machine's mounted file systems, by mount point, with the one that
// holds the folder tree's current folder shown.
class SeletorDeUnidades : public QComboBox {
    Q_OBJECT
public:
    explicit SeletorDeUnidades(QWidget* parent);

    // Shows the file system that holds `folder` (a full, normalised path) and remembers the
    // folder as the last one current on it.
    void MostraPasta(const std::string& folder);

    // The mount point shown.
    std::string Unidade() const;

signals:
    // The user chose a file system: the folder last current on it, or its mount point.
    void PastaEscolhida(const std::string& folder);

protected:
    // Lists the file systems mounted now before the list drops down.
    void showPopup() override;

private:
    void Lista();
    // The row of a mount point; a row is added for one that is not listed.
    int Linha(const std::string& mount);

    std::map<std::string, std::string> ultimaPasta_; // mount point -> last current folder
};

// The folder tree: one row per level from the root down to the current folder, then the
// current folder's subfolders sorted by name. Opening a row (double click, Enter) makes it
// current.
class ArvoreDePastas : public QListWidget {
    Q_OBJECT
public:
    explicit ArvoreDePastas(QWidget* parent);

    // The current folder: a full path with no "/" at its end, except the root "/".
    const std::string& Directory() const { return directory_; }

    // Makes a folder current and reads its subfolders. A relative path counts from the working
    // folder. Throws std::runtime_error, changing nothing, when the path names no folder.
    void SetDirectory(const std::string& folder);

signals:
    // The current folder changed.
    void DirectoryChanged(const std::string& folder);

private:
    void AbreLinha(QListWidgetItem* item);

    std::string directory_;
};

// The file list: the audio files of one folder by the file-list rule (ListaArquivosAudio),
// with extended multiple selection; the operations a conversion pass needs.
class CaixaDeArquivos : public QListWidget, public ListaDeArquivos {
    Q_OBJECT
public:
    explicit CaixaDeArquivos(QWidget* parent);

    // Lists the audio files of `folder`; no row is selected.
    void SetDirectory(const std::string& folder);
    const std::string& Directory() const { return directory_; }

    // The name of a row, as the folder holds it.
    std::string Nome(int index) const;

    void SelectAll() override;
    int Count() const override { return count(); }
    void SetItemIndex(int index) override;
    bool Selected(int index) const override;
    // The list's folder and the focused row's name joined by JuntaCaminho; empty when no row has
    // the focus mark or that row is not selected.
    std::string FileName() const override;
    void Update() override;
    void Repaint() override;

private:
    // The rows the focus mark went to first and last since the list was read, when the list
    // still owes the scrolling that following the mark takes.
    struct Rolagem {
        QPersistentModelIndex primeira;
        QPersistentModelIndex ultima;
    };

    std::string directory_;
    Rolagem rolagem_;
};

// A folder given on the command line or chosen by the user, made absolute against `base` and
// normalised: "." and ".." resolved by the text, no "/" at the end except for the root.
std::string PastaNormalizada(const std::string& folder, const std::string& base);

} // namespace mirelvo
