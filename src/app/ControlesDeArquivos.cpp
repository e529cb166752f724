// SPDX-License-Identifier: MIT
// The drive selector, folder tree and file list of the window.
#include "app/ControlesDeArquivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/ListaArquivos.h"
#include "app/RelatorioDeErro.h"
#include "platform/FileServices.h"

namespace mirelvo {

namespace {

constexpr int AlturaDaLinha = 16;
constexpr int RecuoPorNivel = 8;             // pixels per level of the folder tree
constexpr int PapelCaminho = Qt::UserRole;   // the bytes of a row's path (or a file's name)
constexpr int PapelNivel = Qt::UserRole + 1; // the level of a folder-tree row

// File names are bytes; they are shown as the locale reads them.
QString Exibicao(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string Bytes(const QVariant& data) {
    return data.toByteArray().toStdString();
}

std::string PastaDeTrabalho() {
    return QFile::encodeName(QDir::currentPath()).toStdString();
}

// Rows of one height, indented by their level.
class Linhas : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        return {hint.width() + Recuo(index), AlturaDaLinha};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem shifted = option;
        shifted.rect.setLeft(shifted.rect.left() + Recuo(index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }

private:
    static int Recuo(const QModelIndex& index) {
        return index.data(PapelNivel).toInt() * RecuoPorNivel;
    }
};

// A list of rows 16 pixels high on a white background, with the hand cursor.
void PreparaLista(QListWidget* list) {
    list->setItemDelegate(new Linhas(list));
    list->setUniformItemSizes(true);
    list->setIconSize({12, 12});
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, Qt::white);
    list->setPalette(palette);
    list->setCursor(Qt::PointingHandCursor);
}

// True when `folder` lies in the file system mounted at `mount`.
bool Contem(const std::string& mount, const std::string& folder) {
    if (mount == "/") {
        return folder.starts_with('/');
    }
    return folder == mount || (folder.starts_with(mount) && folder[mount.size()] == '/');
}

// The folder's subfolders, hidden ones (a name that begins with a dot) left out, by name.
std::vector<std::string> Subpastas(const std::string& folder) {
    std::vector<platform::FolderEntry> entries;
    platform::ReadFolder(folder, entries,
                         [](std::string_view name) { return !name.starts_with('.'); });
    std::vector<std::string> names;
    for (const platform::FolderEntry& entry : entries) {
        if (!entry.regularFile && platform::FolderExists(JuntaCaminho(folder, entry.name))) {
            names.push_back(entry.name);
        }
    }
    std::sort(names.begin(), names.end(), VemAntes);
    return names;
}

// The folder and each folder above it, from the root down: "/", "/a", "/a/b".
std::vector<std::string> Niveis(const std::string& path) {
    std::vector<std::string> levels{"/"};
    if (path == "/") {
        return levels;
    }
    std::size_t end = 0;
    do {
        end = path.find('/', end + 1);
        levels.push_back(path.substr(0, end));
    } while (end != std::string::npos);
    return levels;
}

} // namespace

std::string PastaNormalizada(const std::string& folder, const std::string& base) {
    const std::filesystem::path path = folder.starts_with('/') ? folder : base + "/" + folder;
    std::string normal = path.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

SeletorDeUnidades::SeletorDeUnidades(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("DriveComboBox1"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Button, Qt::white);
    setPalette(palette);
    setCursor(Qt::PointingHandCursor);
    Lista();
    connect(this, &QComboBox::activated, this, [this](int index) {
        const std::string mount = Bytes(itemData(index));
        const auto last = ultimaPasta_.find(mount);
        const bool usable = last != ultimaPasta_.end() && platform::FolderExists(last->second);
        emit PastaEscolhida(usable ? last->second : mount);
    });
}

void SeletorDeUnidades::Lista() {
    const std::string shown = Unidade();
    std::vector<std::string> mounts;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir()) {
            mounts.push_back(QFile::encodeName(volume.rootPath()).toStdString());
        }
    }
    std::sort(mounts.begin(), mounts.end());
    mounts.erase(std::unique(mounts.begin(), mounts.end()), mounts.end());
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    clear();
    for (const std::string& mount : mounts) {
        addItem(icon, Exibicao(mount), QByteArray::fromStdString(mount));
    }
    if (!shown.empty()) {
        setCurrentIndex(Linha(shown));
    }
}

int SeletorDeUnidades::Linha(const std::string& mount) {
    const int row = findData(QByteArray::fromStdString(mount));
    if (row >= 0) {
        return row;
    }
    addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), Exibicao(mount),
            QByteArray::fromStdString(mount));
    return count() - 1;
}

void SeletorDeUnidades::MostraPasta(const std::string& folder) {
    std::string mount;
    for (int row = 0; row < count(); ++row) {
        const std::string candidate = Bytes(itemData(row));
        if (Contem(candidate, folder) && candidate.size() > mount.size()) {
            mount = candidate;
        }
    }
    if (mount.empty()) {
        mount = QFile::encodeName(QStorageInfo(Exibicao(folder)).rootPath()).toStdString();
    }
    if (mount.empty()) {
        mount = "/";
    }
    setCurrentIndex(Linha(mount));
    ultimaPasta_[mount] = folder;
}

std::string SeletorDeUnidades::Unidade() const {
    return currentIndex() < 0 ? std::string() : Bytes(currentData());
}

void SeletorDeUnidades::showPopup() {
    Lista();
    QComboBox::showPopup();
}

ArvoreDePastas::ArvoreDePastas(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("DirectoryListBox1"));
    PreparaLista(this);
    connect(this, &QListWidget::itemActivated, this, &ArvoreDePastas::AbreLinha);
}

void ArvoreDePastas::SetDirectory(const std::string& folder) {
    const std::string path = PastaNormalizada(folder, PastaDeTrabalho());
    if (!platform::FolderExists(path)) {
        throw std::runtime_error("A pasta " + path + " não existe");
    }
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    clear();
    int level = 0;
    for (const std::string& levelPath : Niveis(path)) {
        const std::string name =
            level == 0 ? levelPath : levelPath.substr(levelPath.rfind('/') + 1);
        auto* row = new QListWidgetItem(open, Exibicao(name), this);
        row->setData(PapelCaminho, QByteArray::fromStdString(levelPath));
        row->setData(PapelNivel, level++);
    }
    QListWidgetItem* current = item(count() - 1);
    for (const std::string& name : Subpastas(path)) {
        auto* row = new QListWidgetItem(closed, Exibicao(name), this);
        row->setData(PapelCaminho, QByteArray::fromStdString(JuntaCaminho(path, name)));
        row->setData(PapelNivel, level);
    }
    setCurrentItem(current);
    scrollToItem(current);
    directory_ = path;
    emit DirectoryChanged(directory_);
}

void ArvoreDePastas::AbreLinha(QListWidgetItem* item) {
    const std::string path = Bytes(item->data(PapelCaminho));
    ComRelatorio(window(), [&] { SetDirectory(path); });
}

CaixaDeArquivos::CaixaDeArquivos(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("FileListBox1"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    PreparaLista(this);
}

void CaixaDeArquivos::SetDirectory(const std::string& folder) {
    directory_ = folder;
    Update();
}

std::string CaixaDeArquivos::Nome(int index) const {
    const QListWidgetItem* row = item(index);
    return row == nullptr ? std::string() : Bytes(row->data(PapelCaminho));
}

void CaixaDeArquivos::SelectAll() {
    selectAll();
}

void CaixaDeArquivos::SetItemIndex(int index) {
    const QModelIndex row = model()->index(index, 0);
    if (!isVisible() || !hasAutoScroll() || !row.isValid() || row == currentIndex()) {
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
        return;
    }
    // A pass moves the mark down the rows, and the list would scroll along at every step; it
    // scrolls once instead, to the same place, before the pass reads the list again (Update).
    // Until then nothing is drawn.
    viewport()->setUpdatesEnabled(false);
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    setAutoScroll(true);
    if (!rolagem_.primeira.isValid()) {
        rolagem_.primeira = row;
    }
    rolagem_.ultima = row;
}

bool CaixaDeArquivos::Selected(int index) const {
    const QListWidgetItem* row = item(index);
    return row != nullptr && row->isSelected();
}

std::string CaixaDeArquivos::FileName() const {
    const QListWidgetItem* row = currentItem();
    if (row == nullptr || !row->isSelected()) {
        return {};
    }
    return JuntaCaminho(directory_, Bytes(row->data(PapelCaminho)));
}

void CaixaDeArquivos::Update() {
    // Scrolling to the first and the last row the mark went to leaves the list where scrolling
    // to each row on the way down would have.
    if (rolagem_.primeira.isValid()) {
        scrollTo(rolagem_.primeira);
        scrollTo(rolagem_.ultima);
    }
    rolagem_ = {};
    clear();
    for (const std::string& name : ListaArquivosAudio(directory_)) {
        // The row is complete before the list takes it: one insertion, no change to announce.
        auto* row = new QListWidgetItem(Exibicao(name));
        row->setData(PapelCaminho, QByteArray::fromStdString(name));
        addItem(row);
    }
    viewport()->setUpdatesEnabled(true);
}

void CaixaDeArquivos::Repaint() {
    viewport()->repaint();
}

} // namespace mirelvo
