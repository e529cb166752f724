// SPDX-License-Identifier: MIT
// The main window driven with real key and mouse events on real folders, on Qt's offscreen
// platform: layout, key routing, closing, the linked file controls and both conversion passes.
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Conversao.h"
#include "app/RelatorioDeErro.h"
#include "app/U_FrmZeruDuvIzevaz.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using mirelvo::TFrm_ZeruDuvIzevaz;
using mirelvo::test::ShellQuote;
using mirelvo::test::TempDir;

namespace {

// The real file system, with a hook that runs before each move or copy.
class DiscoComGancho : public mirelvo::SistemaDeArquivos {
public:
    // Called with the source path before every MoveFile or CopyFile reaches the real file system,
    // and empty by default so nothing runs. A test can throw from it to stop a conversion pass at
    // that file, or change the window's options between one file and the next.
    std::function<void(const std::string& from)> antes;

    // Every query passes straight to real_ unchanged. Only the move and copy paths go through
    // Gancho, so listing and examining files never trigger the hook.
    mirelvo::platform::PathInfo Examine(const std::string& path) override {
        return real_->Examine(path);
    }
    std::optional<mirelvo::platform::FileId> EntryIdentity(const std::string& path) override {
        return real_->EntryIdentity(path);
    }
    bool FolderExists(const std::string& path) override { return real_->FolderExists(path); }
    mirelvo::platform::Status CreateFolder(const std::string& path) override {
        return real_->CreateFolder(path);
    }
    // The hook runs before the real move. If it throws, the move is never reached and the file
    // stays where it was.
    mirelvo::platform::Status MoveFile(const std::string& from, const std::string& to) override {
        Gancho(from);
        return real_->MoveFile(from, to);
    }
    mirelvo::platform::Status CopyFile(const std::string& from, const std::string& to) override {
        Gancho(from);
        return real_->CopyFile(from, to);
    }
    std::string OndeLer(const std::string& path) override { return real_->OndeLer(path); }
    std::vector<std::string> ListaArquivosAudio(const std::string& folder) override {
        return real_->ListaArquivosAudio(folder);
    }

private:
    // An empty std::function skips the call. This is how a test turns the hook off again, by
    // assigning nullptr to antes.
    void Gancho(const std::string& from) {
        if (antes) {
            antes(from);
        }
    }

    // Each DiscoComGancho builds and owns its own real file system when it is constructed, and
    // forwards to it for its whole life.
    std::unique_ptr<mirelvo::SistemaDeArquivos> real_ = mirelvo::SistemaReal();
};

// What an error box said.
struct CaixaVista {
    // Stays false until a box was actually seen. A test can then tell "no box appeared" apart from
    // a box whose title or text was empty.
    bool vista = false;
    QString titulo;
    QString texto;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
};

// Watches for the next modal message box, notes what it says and closes it with OK.
class FechaCaixa : public QObject {
public:
    // Polls every 5 ms because a modal box runs its own event loop and blocks the call that showed
    // it. Timers still fire inside that loop. Construct it before the call that shows the box, and
    // keep the CaixaVista alive longer than this object.
    explicit FechaCaixa(CaixaVista& vista) : vista_(vista) {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // Only a QMessageBox that is the active modal widget counts. Until one appears, each
            // tick returns and the timer keeps polling.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            // Stopping before accepting means one FechaCaixa records and closes only the first
            // box. A second box shown during the same call would not be answered.
            timer_.stop();
            vista_ = {true, box->windowTitle(), box->text(), box->icon()};
            // Accepting closes the box as OK and ends its event loop, so the blocked call can
            // return to the test.
            box->accept();
        });
        timer_.start();
    }

private:
    // A reference, so the CaixaVista passed to the constructor must live at least as long as this
    // object.
    CaixaVista& vista_;
    QTimer timer_;
};

// Resolves symlinks and relative parts so the path matches what the window shows. fs::canonical
// throws filesystem_error if the path does not exist.
std::string Canonica(const fs::path& path) {
    return fs::canonical(path).string();
}

// Collects the rows' text in view order, so a whole list can be checked against the expected names
// in one QCOMPARE.
QStringList Linhas(const QListWidget* list) {
    QStringList rows;
    for (int row = 0; row < list->count(); ++row) {
        rows << list->item(row)->text();
    }
    return rows;
}

int Selecionadas(const QListWidget* list) {
    return static_cast<int>(list->selectedItems().size());
}

// Creates an empty file at a byte path. QFile::decodeName maps the bytes through the local
// file-name encoding, so names that are not valid UTF-8 keep their bytes.
void Toca(const std::string& path) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

// Qt Test runs each private slot as a test: initTestCase once, and init before and cleanup after
// every test. Each *_data slot supplies the rows for the test of the same name, which runs once
// per row.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithTheDesignLayout();
    void startsAtTheWorkingFolder();
    void tabMovesThroughTheControlsThatTakeTheFocus();
    void openingAFolderRowMovesTreeAndList();
    void emptyFolderGivesAnEmptyList();
    void f5TwiceRestoresTheLayout();
    void f5OnTheFileListThenEscapeLeavesTheWindowOpen();
    void f5OnTheFolderTreeThenEscapeCloses();
    void ctrlASelectsEveryRowFromAnyControl_data();
    void ctrlASelectsEveryRowFromAnyControl();
    void closeKeys_data();
    void closeKeys();
    void fecharAndTheTitleBarClose();
    void resizingGrowsOnlyTheFilePane();
    void anotherWindowOfTheProgramCloses();
    void errorBoxDropDownAndAnotherApplicationLeaveItOpen();
    void errorReportText_data();
    void errorReportText();

    void converterTodasReadsTheOptionsForEachFile();
    void converterSelecionadasConvertsOnlySelectedRows();
    void converterTodasOnAnEmptyListChangesNothing();
    void errorInAPassIsReportedAndTheWindowStaysUsable();
    void namesThatAreNotUtf8KeepTheirBytes();

private:
    // A new window at the working folder (the test's folder), shown and active.
    void Abre();
    // Finds the control by objectName anywhere under the window. A missing name stops the whole
    // run with qFatal, so callers never receive a null pointer.
    template <class T> T* Controle(const char* name) const {
        T* control = janela_->findChild<T*>(QString::fromLatin1(name));
        if (control == nullptr) {
            qFatal("no control %s", name);
        }
        return control;
    }
    // Presses a key where the keyboard focus is, as the keyboard would.
    void Tecla(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Clicks a row of a list, with modifiers.
    void Clica(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Double-clicks a row: press, release, and the double click of the second press.
    void DuploClique(QListWidget* list, int row);
    // The QPointer turns null only when the window is destroyed, not when it is merely hidden. The
    // closing tests therefore expect a close to end in the window's deletion.
    bool Fechou() const { return janela_.isNull(); }
    // Makes an MP3 file with an ID3v2 tag of the given artist, title and genre; an empty text
    // leaves that frame out.
    void Mp3(const std::string& name, const std::string& artist, const std::string& title,
             const std::string& genre);

    // Created only when both lame and id3v2 are found. Otherwise mp3_ stays empty, and the
    // conversion tests check that to skip.
    std::unique_ptr<TempDir> amostra_; // an encoded stream, copied for each MP3 of a test
    // Path of the encoded tone that Mp3 copies. It is empty when the tools are missing.
    std::string mp3_;
    std::unique_ptr<TempDir> pasta_; // the test's folder: the working folder of the window
    // The working folder before any test. cleanup restores it after each test.
    QString antiga_;
    // Does not own the file system: the window owns it after Abre moves it in. It points to valid
    // memory only while janela_ is alive.
    DiscoComGancho* disco_ = nullptr;
    // Cleared automatically when the window is destroyed, whether by its own close or by cleanup.
    QPointer<TFrm_ZeruDuvIzevaz> janela_;
};

// Runs once before all tests and builds the sample MP3 that the conversion tests copy.
void MainWindowTest::initTestCase() {
    // The tests close the window many times; the test program goes on.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The error boxes later compare their title with this name, not with the window's own title.
    QApplication::setApplicationName(QStringLiteral("Conversor de ID3 Mirelvo"));
    antiga_ = QDir::currentPath();
    // With either tool missing, this returns early and mp3_ stays empty. The tests that need MP3
    // files skip, while the layout and key tests still run.
    if (!mirelvo::test::HaveProgram("lame") || !mirelvo::test::HaveProgram("id3v2")) {
        return;
    }
    amostra_ = std::make_unique<TempDir>();
    // Two seconds of a 440 Hz tone, 16-bit stereo at 44.1 kHz.
    std::string pcm;
    // 2 × 44100 = 88200 frames, which is two seconds at 44.1 kHz. Each frame writes the sample
    // once per channel, two bytes each, so pcm ends at 88200 × 4 = 352800 bytes.
    for (int i = 0; i < 2 * 44100; ++i) {
        const auto sample =
            static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.0627)));
        for (int channel = 0; channel < 2; ++channel) {
            pcm += static_cast<char>(sample & 0xFF);
            pcm += static_cast<char>(sample >> 8);
        }
    }
    // Saves the headerless samples in the sample folder and returns the file's path.
    const std::string raw = amostra_->Write("tone.pcm", pcm);
    mp3_ = amostra_->File("tone.mp3");
    // With -r, lame reads raw PCM, so every format option must match the bytes built above: 44.1
    // kHz, 16-bit signed little-endian stereo. The result is encoded at 128 kbps, and error output
    // is thrown away.
    QVERIFY(mirelvo::test::Run("lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian "
                               "-m s -b 128 " +
                               ShellQuote(raw) + " " + ShellQuote(mp3_) + " 2>/dev/null"));
}

// Each test gets a fresh folder and makes it current, because the window opens at the working
// folder.
void MainWindowTest::init() {
    pasta_ = std::make_unique<TempDir>();
    QVERIFY(QDir::setCurrent(QString::fromStdString(pasta_->Path().string())));
}

// Deletes the window if it is still open; deleting a null pointer does nothing. The old folder is
// restored before the temporary folder is removed, so the process is not left inside a deleted
// directory.
void MainWindowTest::cleanup() {
    delete janela_.data();
    QDir::setCurrent(antiga_);
    pasta_.reset();
}

// disco_ is taken before the move, because the unique_ptr is empty afterwards. Waiting for
// activation matters: focus and key routing only behave as in use once the window is active.
void MainWindowTest::Abre() {
    auto disco = std::make_unique<DiscoComGancho>();
    disco_ = disco.get();
    janela_ = new TFrm_ZeruDuvIzevaz(std::move(disco));
    janela_->show();
    QVERIFY(QTest::qWaitForWindowActive(janela_));
}

// Sends the key to the widget holding the focus, so shortcuts and key handling follow the same
// route as real typing. It falls back to the window when no widget has the focus.
void MainWindowTest::Tecla(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : janela_.data(), key, modifiers);
}

// Clicks the centre of the row on the viewport, which is where a list view takes its mouse events.
// The row must be visible for its rectangle to be hit.
void MainWindowTest::Clica(QListWidget* list, int row, Qt::KeyboardModifiers modifiers) {
    const QPoint centre = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, centre);
}

// A real double click reaches Qt as press, release, double-click, release. mouseDClick sends only
// the second half, so a single click goes first.
void MainWindowTest::DuploClique(QListWidget* list, int row) {
    const QPoint centre = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

// Copies the tone into the test folder and tags it with an ID3v2 tag only. For example,
// Mp3("c.MP3", "", "", "Pop") builds a command with no artist or title option and only the --TCON
// option.
void MainWindowTest::Mp3(const std::string& name, const std::string& artist,
                         const std::string& title, const std::string& genre) {
    const std::string path = pasta_->File(name);
    fs::copy_file(mp3_, path);
    std::string command = "id3v2 -2";
    if (!artist.empty()) {
        command += " -a " + ShellQuote(artist);
    }
    if (!title.empty()) {
        command += " -t " + ShellQuote(title);
    }
    if (!genre.empty()) {
        command += " --TCON " + ShellQuote(genre); // -g would write a genre number
    }
    QVERIFY(mirelvo::test::Run(command + " " + ShellQuote(path) + " >/dev/null"));
}

// The window is centred on the available screen area using integer division. On a 1024×768 area at
// (0,0), (1024−456)/2 = 284 and (768−269)/2 = 249.
void MainWindowTest::startsWithTheDesignLayout() {
    Abre();
    QCOMPARE(janela_->windowTitle(), QStringLiteral("Conversor de Mirelvo"));
    QCOMPARE(janela_->size(), QSize(456, 269));
    const QRect screen = janela_->screen()->availableGeometry();
    QCOMPARE(janela_->pos(), QPoint(screen.x() + (screen.width() - 456) / 2,
                                    screen.y() + (screen.height() - 269) / 2));
    const Qt::WindowFlags flags = janela_->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(janela_->windowIcon().availableSizes().contains(QSize(16, 16)));

    // Every control of the design, by name, at its place inside its parent.
    struct Lugar {
        const char* name;
        const char* parent;
        QRect place;
    };
    // Places are relative to each control's parent. Across Panel1, the middle row fills x 2 to
    // 454: Panel7 is 2+4, Panel2 is 6+179 = 185, Panel3 is 185+265 = 450, and Panel6 is 450+4.
    const Lugar lugares[] = {
        {"Panel1", "Frm_ZeruDuvIzevaz", {0, 0, 456, 269}},
        {"Panel4", "Panel1", {2, 2, 452, 45}},
        {"DriveComboBox1", "Panel4", {5, 19, 178, 19}},
        {"cbgenero", "Panel4", {191, 19, 117, 17}},
        {"cbManter", "Panel4", {323, 19, 130, 17}},
        {"Panel5", "Panel1", {2, 225, 452, 42}},
        {"BTodas", "Panel5", {6, 8, 149, 28}},
        {"BSelecionadas", "Panel5", {156, 8, 149, 28}},
        {"BFechar", "Panel5", {306, 8, 141, 28}},
        {"Panel7", "Panel1", {2, 47, 4, 178}},
        {"Panel2", "Panel1", {6, 47, 179, 178}},
        {"DirectoryListBox1", "Panel2", {0, 0, 179, 178}},
        {"Panel3", "Panel1", {185, 47, 265, 178}},
        {"FileListBox1", "Panel3", {1, 1, 263, 176}},
        {"Panel6", "Panel1", {450, 47, 4, 178}},
    };
    for (const Lugar& lugar : lugares) {
        const QWidget* control = Controle<QWidget>(lugar.name);
        QCOMPARE(control->parentWidget()->objectName(), QString::fromLatin1(lugar.parent));
        QCOMPARE(control->geometry(), lugar.place);
    }
    QCOMPARE(Controle<QLabel>("Label1")->text(), QStringLiteral("Examinar:"));
    QCOMPARE(Controle<QLabel>("Label1")->pos(), QPoint(5, 5));

    // Buttons that never take the focus, with the hand cursor; the options start unticked.
    const std::pair<const char*, const char*> botoes[] = {
        {"BTodas", "Converter Todas"},
        {"BSelecionadas", "Converter Selecionadas"},
        {"BFechar", "&Fechar"},
    };
    for (const auto& [name, caption] : botoes) {
        const auto* button = Controle<QPushButton>(name);
        QCOMPARE(button->text(), QString::fromUtf8(caption));
        // NoFocus is why the Tab test never lands on a button.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }
    for (const char* name : {"DriveComboBox1", "DirectoryListBox1", "FileListBox1"}) {
        QCOMPARE(Controle<QWidget>(name)->cursor().shape(), Qt::PointingHandCursor);
    }
    QCOMPARE(Controle<QCheckBox>("cbgenero")->text(), QStringLiteral("Separar por Gênero"));
    QCOMPARE(Controle<QCheckBox>("cbManter")->text(), QStringLiteral("Manter arquivo original"));
    for (const char* name : {"cbgenero", "cbManter"}) {
        const auto* box = Controle<QCheckBox>(name);
        QVERIFY(!box->isChecked());
        // The caption fits the box: the tick square and the text within the box's width.
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        QVERIFY2(text.left() + box->fontMetrics().horizontalAdvance(box->text()) <= box->width(),
                 name);
    }
    // The order matters: index 0 is the F5 action and index 1 is the Ctrl+A action.
    const auto* acoes = Controle<QActionGroup>("ActionList1");
    QCOMPARE(acoes->actions().size(), 2);
    QCOMPARE(acoes->actions()[0]->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(acoes->actions()[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));

    // The keyboard focus starts on the folder tree.
    QCOMPARE(QApplication::focusWidget(), Controle<QWidget>("DirectoryListBox1"));
}

void MainWindowTest::startsAtTheWorkingFolder() {
    // Only four names qualify. e.txt is not audio, .h.mp3 is hidden, f.mp3.bak ends in another
    // extension, and pasta.mp3 is a folder. The rest sort by name ignoring case: A, b, c, d.
    for (const char* name : {"b.MP3", "A.mp3", "c.wav", "d.Wma", "e.txt", ".h.mp3", "f.mp3.bak"}) {
        Toca(pasta_->File(name));
    }
    fs::create_directory(pasta_->Path() / "Zeta");
    fs::create_directory(pasta_->Path() / "alfa");
    fs::create_directory(pasta_->Path() / "pasta.mp3");
    fs::create_directory(pasta_->Path() / ".oculta");
    Abre();

    // The file list: the audio files by name, any case of extension, folders and hidden left out.
    const auto* files = Controle<QListWidget>("FileListBox1");
    QCOMPARE(Linhas(files), QStringList({"A.mp3", "b.MP3", "c.wav", "d.Wma"}));
    QCOMPARE(files->selectionMode(), QAbstractItemView::ExtendedSelection);

    // The folder tree: one row per level from the root, then the subfolders by name.
    const auto* tree = Controle<QListWidget>("DirectoryListBox1");
    const std::string here = Canonica(pasta_->Path());
    QStringList expected{"/"};
    // Expected rows are "/" followed by each part of the canonical path. For /tmp/x that gives
    // "/", "tmp", "x", so levels is 3 and the current row, index 2, is the working folder itself.
    // Subfolders follow, sorted ignoring case, with the dot folder left out.
    for (const auto& part : fs::path(here).relative_path()) {
        expected << QString::fromStdString(part.string());
    }
    const int levels = static_cast<int>(expected.size());
    expected << "alfa"
             << "pasta.mp3"
             << "Zeta";
    QCOMPARE(Linhas(tree), expected);
    QCOMPARE(tree->currentRow(), levels - 1);
    QCOMPARE(tree->visualItemRect(tree->item(0)).height(), 16);
    QCOMPARE(files->visualItemRect(files->item(0)).height(), 16);

    // The drive selector: the mounted file system that holds the working folder.
    const auto* drives = Controle<QComboBox>("DriveComboBox1");
    // The drive item's data holds the mount point as bytes. Root, an exact match, or a prefix
    // followed by "/" are all accepted, so /mnt does not match /mntx.
    const std::string mount = drives->currentData().toByteArray().toStdString();
    QVERIFY2(mount == "/" || here == mount || here.starts_with(mount + "/"), mount.c_str());
}

void MainWindowTest::tabMovesThroughTheControlsThatTakeTheFocus() {
    Abre();
    // The focus starts on the folder tree. Five Tabs visit the four other focusable controls and
    // wrap back to the tree, which checks the whole cycle.
    const char* order[] = {"FileListBox1", "DriveComboBox1", "cbgenero", "cbManter",
                           "DirectoryListBox1"};
    for (const char* name : order) {
        Tecla(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
    }
}

void MainWindowTest::openingAFolderRowMovesTreeAndList() {
    fs::create_directories(pasta_->Path() / "discos" / "antigos");
    Toca(pasta_->File("discos/um.mp3"));
    Toca(pasta_->File("raiz.mp3"));
    Abre();
    auto* tree = Controle<QListWidget>("DirectoryListBox1");
    auto* files = Controle<QListWidget>("FileListBox1");
    const std::string here = Canonica(pasta_->Path());

    // Double click on a subfolder opens it; the file list follows.
    const int discos = tree->count() - 1;
    QCOMPARE(tree->item(discos)->text(), QStringLiteral("discos"));
    DuploClique(tree, discos);
    QCOMPARE(Linhas(files), QStringList({"um.mp3"}));
    QCOMPARE(tree->item(tree->count() - 1)->text(), QStringLiteral("antigos"));
    QCOMPARE(tree->currentItem()->text(), QStringLiteral("discos"));

    // Enter on the level above goes back up.
    tree->setFocus();
    // From "discos", Up moves to the row above, which is the test folder's level. Return then
    // opens it, as a double click would.
    Tecla(Qt::Key_Up);
    Tecla(Qt::Key_Return);
    QCOMPARE(Linhas(files), QStringList({"raiz.mp3"}));
    QCOMPARE(tree->currentItem()->text(),
             QString::fromStdString(fs::path(here).filename().string()));
    QVERIFY(!Fechou());
}

void MainWindowTest::emptyFolderGivesAnEmptyList() {
    Toca(pasta_->File("leia-me.txt"));
    Abre();
    QCOMPARE(Controle<QListWidget>("FileListBox1")->count(), 0);
}

void MainWindowTest::f5TwiceRestoresTheLayout() {
    Abre();
    auto* panel2 = Controle<QWidget>("Panel2");
    auto* panel3 = Controle<QWidget>("Panel3");
    // With the tree's pane hidden, Panel3 takes its place: x moves to 6, and its width becomes 179
    // + 265 = 444.
    Tecla(Qt::Key_F5);
    QVERIFY(panel2->isHidden());
    QCOMPARE(panel3->geometry(), QRect(6, 47, 444, 178));
    Tecla(Qt::Key_F5);
    QVERIFY(!panel2->isHidden());
    QCOMPARE(panel2->geometry(), QRect(6, 47, 179, 178));
    QCOMPARE(panel3->geometry(), QRect(185, 47, 265, 178));
    QCOMPARE(Controle<QWidget>("DirectoryListBox1")->geometry(), QRect(0, 0, 179, 178));
}

void MainWindowTest::f5OnTheFileListThenEscapeLeavesTheWindowOpen() {
    Abre();
    auto* files = Controle<QWidget>("FileListBox1");
    files->setFocus();
    // The pane is hidden while the focus is on the file list, which keeps the focus there. After
    // this, Escape must not close the window; the short wait lets any queued close happen first.
    Tecla(Qt::Key_F5);
    QVERIFY(Controle<QWidget>("Panel2")->isHidden());
    QCOMPARE(QApplication::focusWidget(), files);
    Tecla(Qt::Key_Escape);
    QTest::qWait(20);
    QVERIFY(!Fechou());
    // Showing the pane again leaves the focus where it is.
    Tecla(Qt::Key_F5);
    QCOMPARE(QApplication::focusWidget(), files);
}

// Hiding the tree while it holds the focus leaves the focus on the window itself. From there
// Shift+Escape closes, and QTRY_VERIFY polls until the window is gone or the timeout ends.
void MainWindowTest::f5OnTheFolderTreeThenEscapeCloses() {
    Abre();
    QCOMPARE(QApplication::focusWidget(), Controle<QWidget>("DirectoryListBox1"));
    Tecla(Qt::Key_F5);
    QCOMPARE(QApplication::focusWidget(), janela_.data());
    Tecla(Qt::Key_F5); // the pane comes back, the focus stays on the window
    QCOMPARE(QApplication::focusWidget(), janela_.data());
    Tecla(Qt::Key_Escape, Qt::ShiftModifier);
    QTRY_VERIFY(Fechou());
}

void MainWindowTest::ctrlASelectsEveryRowFromAnyControl_data() {
    QTest::addColumn<QString>("control");
    for (const char* name :
         {"DirectoryListBox1", "FileListBox1", "DriveComboBox1", "cbgenero", "cbManter"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void MainWindowTest::ctrlASelectsEveryRowFromAnyControl() {
    QFETCH(QString, control);
    for (const char* name : {"1.mp3", "2.mp3", "3.wav"}) {
        Toca(pasta_->File(name));
    }
    Abre();
    auto* files = Controle<QListWidget>("FileListBox1");
    QCOMPARE(Selecionadas(files), 0);
    Controle<QWidget>(control.toLatin1().constData())->setFocus();
    Tecla(Qt::Key_A, Qt::ControlModifier);
    // All three rows count, including the .wav file, so the selection covers every audio row and
    // not only MP3 files.
    QCOMPARE(Selecionadas(files), 3);
    QVERIFY(!Fechou());
}

void MainWindowTest::closeKeys_data() {
    // The rows show the pattern. A plain or Shift F closes from the check boxes and the window,
    // but not from the lists or the drive selector. Alt+F closes from those too. Ctrl+F and Escape
    // close from none of the controls tried.
    QTest::addColumn<QString>("control"); // where the focus is; empty for the window itself
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");
    // Modifiers and keys are stored as int columns and cast back in closeKeys.
    const int none = Qt::NoModifier;
    const int alt = Qt::AltModifier;
    QTest::newRow("F on a check box") << "cbgenero" << int(Qt::Key_F) << none << true;
    QTest::newRow("Shift+F on a check box")
        << "cbManter" << int(Qt::Key_F) << int(Qt::ShiftModifier) << true;
    QTest::newRow("F on the window") << "" << int(Qt::Key_F) << none << true;
    QTest::newRow("F on the file list") << "FileListBox1" << int(Qt::Key_F) << none << false;
    QTest::newRow("F on the folder tree") << "DirectoryListBox1" << int(Qt::Key_F) << none << false;
    QTest::newRow("F on the drives") << "DriveComboBox1" << int(Qt::Key_F) << none << false;
    QTest::newRow("Alt+F on the file list") << "FileListBox1" << int(Qt::Key_F) << alt << true;
    QTest::newRow("Alt+F on the drives") << "DriveComboBox1" << int(Qt::Key_F) << alt << true;
    QTest::newRow("Escape on a check box") << "cbgenero" << int(Qt::Key_Escape) << none << false;
    QTest::newRow("Escape on the folder tree")
        << "DirectoryListBox1" << int(Qt::Key_Escape) << none << false;
    QTest::newRow("Ctrl+F on a check box")
        << "cbgenero" << int(Qt::Key_F) << int(Qt::ControlModifier) << false;
}

void MainWindowTest::closeKeys() {
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);
    Abre();
    // An empty control name stands for the window. Hiding the focused tree with F5 is what puts
    // the focus on the window itself.
    if (control.isEmpty()) {
        Tecla(Qt::Key_F5); // hides the focused folder tree: the window keeps the focus
        QCOMPARE(QApplication::focusWidget(), janela_.data());
    } else {
        Controle<QWidget>(control.toLatin1().constData())->setFocus();
    }
    Tecla(static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
    if (closes) {
        QTRY_VERIFY(Fechou());
    } else {
        QTest::qWait(200); // longer than a button's animated click
        QVERIFY(!Fechou());
    }
}

void MainWindowTest::fecharAndTheTitleBarClose() {
    Abre();
    QTest::mouseClick(Controle<QPushButton>("BFechar"), Qt::LeftButton);
    QTRY_VERIFY(Fechou());
    Abre();
    // close() returns true only when the close was accepted.
    QVERIFY(janela_->close()); // the title bar's close button, Alt+F4 and the system menu
    QTRY_VERIFY(Fechou());
}

// At 700×500, only the file pane grows. Heights: 500 − 2 − 45 − 42 − 2 = 409, and Panel5 sits at y
// = 500 − 2 − 42 = 456. Panel6 is at 2 + 696 − 4 = 694, so Panel3 spans 694 − 185 = 509, and the
// list inside spans 509 − 2 by 409 − 2.
void MainWindowTest::resizingGrowsOnlyTheFilePane() {
    Abre();
    janela_->resize(700, 500);
    QCOMPARE(Controle<QWidget>("Panel1")->geometry(), QRect(0, 0, 700, 500));
    QCOMPARE(Controle<QWidget>("Panel4")->geometry(), QRect(2, 2, 696, 45));
    QCOMPARE(Controle<QWidget>("Panel5")->geometry(), QRect(2, 456, 696, 42));
    QCOMPARE(Controle<QWidget>("Panel7")->geometry(), QRect(2, 47, 4, 409));
    QCOMPARE(Controle<QWidget>("Panel2")->geometry(), QRect(6, 47, 179, 409));
    QCOMPARE(Controle<QWidget>("Panel3")->geometry(), QRect(185, 47, 509, 409));
    QCOMPARE(Controle<QWidget>("FileListBox1")->geometry(), QRect(1, 1, 507, 407));
    QCOMPARE(Controle<QWidget>("Panel6")->geometry(), QRect(694, 47, 4, 409));
    QCOMPARE(Controle<QWidget>("cbManter")->geometry(), QRect(323, 19, 130, 17));
    QCOMPARE(Controle<QWidget>("BFechar")->geometry(), QRect(306, 8, 141, 28));
    // The buttons' centres stay 22 pixels above the bottom edge.
    const QWidget* fechar = Controle<QWidget>("BFechar");
    // Button centre: 456 + 8 + 28/2 = 478 in window coordinates, and 500 − 478 = 22.
    QCOMPARE(janela_->height() - (fechar->mapTo(janela_, QPoint()).y() + fechar->height() / 2), 22);
}

void MainWindowTest::anotherWindowOfTheProgramCloses() {
    Abre();
    // A second top-level window of the same program. Activating it is expected to close the main
    // window.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(Fechou());
}

void MainWindowTest::errorBoxDropDownAndAnotherApplicationLeaveItOpen() {
    Abre();
    CaixaVista vista;
    {
        // The closer must exist before MostraErro, which blocks until the box closes. The closer's
        // scope ends straight after, stopping its timer.
        FechaCaixa closer(vista);
        mirelvo::MostraErro(janela_, "Unidade não está pronta");
    }
    QVERIFY(vista.vista);
    QCOMPARE(vista.titulo, QStringLiteral("Conversor de ID3 Mirelvo"));
    // The shown text gains a full stop, following the rules checked in errorReportText.
    QCOMPARE(vista.texto, QStringLiteral("Unidade não está pronta."));
    QCOMPARE(vista.icone, QMessageBox::Critical);
    QTest::qWait(20);
    QVERIFY(!Fechou());

    // Nor does the drive selector's drop-down list.
    auto* drives = Controle<QComboBox>("DriveComboBox1");
    drives->showPopup();
    QTest::qWait(20);
    drives->hidePopup();
    QVERIFY(!Fechou());

    // Another application becomes active: no window of the program is active then.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(nullptr);
    QT_WARNING_POP
    QTest::qWait(20);
    QVERIFY(!Fechou());
}

void MainWindowTest::errorReportText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The rows show the rule: a full stop is added after a letter, digit, accented letter or "/",
    // but not after ".", ")" or a blank. The row names place "/" above and ")" below the full stop
    // in character order. Empty text stays empty.
    QTest::newRow("letter") << "Disco cheio"
                            << "Disco cheio.";
    QTest::newRow("digit") << "Erro 5"
                           << "Erro 5.";
    QTest::newRow("full stop") << "Fim."
                               << "Fim.";
    QTest::newRow("slash is above the full stop") << "/mnt/"
                                                  << "/mnt/.";
    QTest::newRow("closing parenthesis is below") << "(sem nome)"
                                                  << "(sem nome)";
    QTest::newRow("blank") << "Erro "
                           << "Erro ";
    QTest::newRow("accented letter") << "Operação"
                                     << "Operação.";
    QTest::newRow("empty") << ""
                           << "";
}

void MainWindowTest::errorReportText() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // Converts through std::string, so the accented row exercises the UTF-8 bytes.
    QCOMPARE(QString::fromStdString(mirelvo::TextoDoRelatorio(text.toStdString())), shown);
}

void MainWindowTest::converterTodasReadsTheOptionsForEachFile() {
    if (mp3_.empty()) {
        QSKIP("lame and id3v2 are needed");
    }
    // Four files cover the cases. a and b are converted; c has only a genre, so it stays; d.wav is
    // empty and has no MPEG audio, so it stays too.
    Mp3("a.mp3", "Artista Um", "Primeira", "Rock");
    Mp3("b.mp3", "Artista Dois", "Segunda", "Jazz");
    Mp3("c.MP3", "", "", "Pop"); // neither title nor artist: stays
    Toca(pasta_->File("d.wav")); // no MPEG audio: stays
    Abre();
    auto* files = Controle<QListWidget>("FileListBox1");
    auto* genero = Controle<QCheckBox>("cbgenero");
    auto* manter = Controle<QCheckBox>("cbManter");
    QTest::mouseClick(genero, Qt::LeftButton);
    QVERIFY(genero->isChecked());

    // After the first file the options change: the second is copied, into the folder itself.
    std::vector<std::string> seen;
    std::vector<Qt::CursorShape> cursors;
    // Runs once per file actually moved or copied, recording its name and the override cursor at
    // that moment. It then swaps the options, so the later file shows whether they are read again
    // for each file.
    disco_->antes = [&](const std::string& from) {
        seen.push_back(fs::path(from).filename().string());
        const QCursor* cursor = QApplication::overrideCursor();
        cursors.push_back(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
        genero->setChecked(false);
        manter->setChecked(true);
    };
    QTest::mouseClick(Controle<QPushButton>("BTodas"), Qt::LeftButton);

    // Only a and b reach the file system. a was moved into its genre folder, while b, after the
    // swap, was copied beside itself with no genre folder.
    QCOMPARE(seen, (std::vector<std::string>{"a.mp3", "b.mp3"}));
    QCOMPARE(cursors, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::WaitCursor}));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    const fs::path here = pasta_->Path();
    QVERIFY(fs::exists(here / "Rock" / "Artista Um - Primeira.mp3"));
    QVERIFY(!fs::exists(here / "a.mp3"));
    QVERIFY(fs::exists(here / "b.mp3"));
    QVERIFY(fs::exists(here / "Artista Dois - Segunda.mp3"));
    QVERIFY(!fs::exists(here / "Jazz"));
    // The list is read again: new names shown, the moved file gone, no row selected.
    QCOMPARE(Linhas(files), QStringList({"Artista Dois - Segunda.mp3", "b.mp3", "c.MP3", "d.wav"}));
    QCOMPARE(Selecionadas(files), 0);
    QVERIFY(!Fechou());
}

void MainWindowTest::converterSelecionadasConvertsOnlySelectedRows() {
    if (mp3_.empty()) {
        QSKIP("lame and id3v2 are needed");
    }
    Mp3("1.mp3", "A", "Um", "");
    Mp3("2.mp3", "B", "Dois", "");
    Mp3("3.mp3", "C", "Tres", "");
    Abre();
    auto* files = Controle<QListWidget>("FileListBox1");
    // A click on row 0 and a Ctrl+click on row 2 select 1.mp3 and 3.mp3 but leave 2.mp3
    // unselected.
    Clica(files, 0);
    Clica(files, 2, Qt::ControlModifier);
    QCOMPARE(Selecionadas(files), 2);
    QTest::mouseClick(Controle<QPushButton>("BSelecionadas"), Qt::LeftButton);
    QCOMPARE(Linhas(files), QStringList({"2.mp3", "A - Um.mp3", "C - Tres.mp3"}));
    QCOMPARE(Selecionadas(files), 0);
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // Nothing selected: nothing converted, the list still read again.
    Toca(pasta_->File("novo.mp3"));
    QTest::mouseClick(Controle<QPushButton>("BSelecionadas"), Qt::LeftButton);
    QCOMPARE(Linhas(files), QStringList({"2.mp3", "A - Um.mp3", "C - Tres.mp3", "novo.mp3"}));
}

void MainWindowTest::converterTodasOnAnEmptyListChangesNothing() {
    Abre();
    auto* files = Controle<QListWidget>("FileListBox1");
    // Made after the window opened, so the list starts empty and the click on BTodas converts
    // nothing. The only change is the reread showing the new file, which stays in place.
    Toca(pasta_->File("chegou.mp3")); // appears once the list is read again
    QCOMPARE(files->count(), 0);
    QTest::mouseClick(Controle<QPushButton>("BTodas"), Qt::LeftButton);
    QCOMPARE(Linhas(files), QStringList({"chegou.mp3"}));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(fs::exists(pasta_->Path() / "chegou.mp3"));
}

void MainWindowTest::errorInAPassIsReportedAndTheWindowStaysUsable() {
    if (mp3_.empty()) {
        QSKIP("lame and id3v2 are needed");
    }
    Mp3("x.mp3", "Banda", "Faixa X", "");
    Mp3("y.mp3", "Banda", "Faixa Y", "");
    Abre();
    auto* files = Controle<QListWidget>("FileListBox1");
    // Every move throws, so the pass stops at x.mp3. The exception text then appears in the error
    // box with a full stop added.
    disco_->antes = [](const std::string&) { throw std::runtime_error("Falha simulada no disco"); };
    CaixaVista vista;
    {
        FechaCaixa closer(vista);
        QTest::mouseClick(Controle<QPushButton>("BTodas"), Qt::LeftButton);
    }
    QVERIFY(vista.vista);
    QCOMPARE(vista.titulo, QStringLiteral("Conversor de ID3 Mirelvo"));
    QCOMPARE(vista.texto, QStringLiteral("Falha simulada no disco."));
    QCOMPARE(vista.icone, QMessageBox::Critical);
    // The pass ended at the first file; the clean-up ran.
    QCOMPARE(Linhas(files), QStringList({"x.mp3", "y.mp3"}));
    QCOMPARE(Selecionadas(files), 0);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(!Fechou());

    // The window goes on working.
    disco_->antes = nullptr;
    QTest::mouseClick(Controle<QPushButton>("BTodas"), Qt::LeftButton);
    QCOMPARE(Linhas(files), QStringList({"Banda - Faixa X.mp3", "Banda - Faixa Y.mp3"}));
}

void MainWindowTest::namesThatAreNotUtf8KeepTheirBytes() {
    if (mp3_.empty()) {
        QSKIP("lame and id3v2 are needed");
    }
    // Latin-1 names: the folder tree and the file list show them as best they can, and use the
    // bytes the folder holds.
    const std::string album = "\xe1lbum";
    fs::create_directory(pasta_->Path() / album);
    Mp3(album + "/caf\xe9.mp3", "Banda", "Cafe", "");
    Abre();
    auto* tree = Controle<QListWidget>("DirectoryListBox1");
    auto* files = Controle<QListWidget>("FileListBox1");
    // The byte-named folder is the only subfolder, so it is the tree's last row.
    DuploClique(tree, tree->count() - 1);
    QCOMPARE(files->count(), 1);
    QTest::mouseClick(Controle<QPushButton>("BTodas"), Qt::LeftButton);
    QCOMPARE(Linhas(files), QStringList({"Banda - Cafe.mp3"}));
    // The renamed file sits inside the same byte-named folder, so the path the window used kept
    // the folder's bytes.
    QVERIFY(fs::exists(pasta_->Path() / album / "Banda - Cafe.mp3"));
}

// Creates the application object and runs the test slots. The .moc include below is needed because
// this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
