// SPDX-License-Identifier: MIT
// The main window: its controls, key routing, closing rules and the two conversion passes.
#include "app/U_FrmZeruDuvIzevaz.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "app/ControlesDeArquivos.h"
#include "app/Painel.h"
#include "app/RelatorioDeErro.h"

// The icon lives in a static library: its resource is registered by hand.
static void RegistraRecursos() {
    // Runs first in the constructor, before the window icon is loaded from ":/mirelvo.xpm".
    Q_INIT_RESOURCE(mirelvo);
}

namespace mirelvo {

namespace {

// The client area at design, and the places of the controls inside their parents.
constexpr QSize TamanhoDoCliente{456, 269};
// Panel1 covers the whole client area; the other rectangles are relative to their parents: the
// panels to Panel1, the label, the drive selector and the check boxes to Panel4, and the buttons
// to Panel5.
constexpr QRect LugarPanel1{0, 0, 456, 269};
constexpr QRect LugarPanel2{6, 47, 179, 178};
constexpr QRect LugarPanel3{185, 47, 265, 178};
constexpr QRect LugarPanel4{2, 2, 452, 45};
constexpr QRect LugarPanel5{2, 225, 452, 42};
// Panel6 and Panel7 are strips 4 pixels wide, at x 450–454 and 2–6, at the right of the file list
// and the left of the folder tree.
constexpr QRect LugarPanel6{450, 47, 4, 178};
constexpr QRect LugarPanel7{2, 47, 4, 178};
constexpr QPoint LugarLabel1{5, 5};
constexpr QRect LugarDriveComboBox1{5, 19, 178, 19};
constexpr QRect Lugarcbgenero{191, 19, 117, 17};
constexpr QRect LugarcbManter{323, 19, 130, 17};
constexpr QRect LugarBTodas{6, 8, 149, 28};
constexpr QRect LugarBSelecionadas{156, 8, 149, 28};
constexpr QRect LugarBFechar{306, 8, 141, 28};

// CustomizeWindowHint turns off the default decorations, so the frame shows only the title, the
// system menu, the close button and the context-help button: it has no minimize or maximize
// button.
constexpr Qt::WindowFlags Moldura = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                    Qt::WindowContextHelpButtonHint;

// A sans-serif face 11 pixels high, narrowed so that the captions fit their controls.
QFont Fonte() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    // The stretch is a percentage of the normal width, so each glyph is drawn at 85% of its usual
    // width.
    font.setStretch(85);
    return font;
}

// A check box's tick square and the gap to its caption, as small as the classic ones, so that
// "Manter arquivo original" fits its 130 pixels.
constexpr const char* EstiloDaCaixa =
    "QCheckBox { spacing: 3px; } QCheckBox::indicator { width: 13px; height: 13px; }";

Painel* NovoPainel(const char* name, QWidget* parent, const QRect& place) {
    auto* panel = new Painel(name, parent);
    panel->setGeometry(place);
    return panel;
}

// A button that never takes the keyboard focus, with the hand cursor.
QPushButton* NovoBotao(const char* name, const QString& caption, QWidget* parent,
                       const QRect& place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    // Without focus, a click leaves the keyboard focus where it was, so JanelaTemOFoco and the F
    // accelerator still see it there; with autoDefault off, Enter never presses a button.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QCheckBox* NovaCaixa(const char* name, const QString& caption, QWidget* parent,
                     const QRect& place) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(place);
    box->setStyleSheet(QString::fromLatin1(EstiloDaCaixa));
    box->setChecked(false);
    return box;
}

} // namespace

TFrm_ZeruDuvIzevaz::TFrm_ZeruDuvIzevaz(std::unique_ptr<SistemaDeArquivos> disco)
    : QWidget(nullptr, Moldura), disco_(std::move(disco)), conversor_(*disco_) {
    RegistraRecursos();
    setObjectName(QStringLiteral("Frm_ZeruDuvIzevaz"));
    // With this attribute, every accepted close also deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Conversor de Mirelvo"));
    setWindowIcon(QIcon(QStringLiteral(":/mirelvo.xpm")));
    setFont(Fonte());
    CriaPaineis();
    CriaTopo();
    CriaBase();
    CriaAcoes();
    LigaControles();
    // Sized before centring, because Centraliza places the window from width() and height(); the
    // order of the Cria calls matters too, since CriaTopo and CriaBase put their controls on
    // Panel4 and Panel5, and LigaControles needs every control and action to exist already.
    resize(TamanhoDoCliente);
    Centraliza();
    // AbrePasta throws and changes nothing when the working folder no longer exists; the tree then
    // falls back to the root, and a second throw leaves the constructor.
    try {
        AbrePasta(QFile::encodeName(QDir::currentPath()).toStdString());
    } catch (const std::exception&) {
        AbrePasta("/"); // the working folder is gone
    }
    DirectoryListBox1->setFocus();
}

TFrm_ZeruDuvIzevaz::~TFrm_ZeruDuvIzevaz() = default;

void TFrm_ZeruDuvIzevaz::CriaPaineis() {
    Panel1 = NovoPainel("Panel1", this, LugarPanel1);
    Panel1->setFrameStyle(QFrame::WinPanel | QFrame::Raised);

    Panel2 = NovoPainel("Panel2", Panel1, LugarPanel2);
    DirectoryListBox1 = new ArvoreDePastas(Panel2);
    Panel2->Encaixa(DirectoryListBox1, Encaixe::Preenche);

    Panel3 = NovoPainel("Panel3", Panel1, LugarPanel3);
    Panel3->setContentsMargins(1, 1, 1, 1);
    FileListBox1 = new CaixaDeArquivos(Panel3);
    Panel3->Encaixa(FileListBox1, Encaixe::Preenche);

    Panel4 = NovoPainel("Panel4", Panel1, LugarPanel4);
    Panel5 = NovoPainel("Panel5", Panel1, LugarPanel5);
    Panel6 = NovoPainel("Panel6", Panel1, LugarPanel6);
    Panel7 = NovoPainel("Panel7", Panel1, LugarPanel7);

    // The docking order follows the design places: Panel4 at the top and Panel5 at the bottom,
    // then Panel7 (x 2–6) before Panel2 (6–185) at the left, Panel6 (450–454) at the right, and
    // Panel3 (185–450) in what remains.
    Panel1->Encaixa(Panel4, Encaixe::Topo);
    Panel1->Encaixa(Panel5, Encaixe::Base);
    Panel1->Encaixa(Panel7, Encaixe::Esquerda);
    Panel1->Encaixa(Panel2, Encaixe::Esquerda);
    Panel1->Encaixa(Panel6, Encaixe::Direita);
    Panel1->Encaixa(Panel3, Encaixe::Preenche);
}

void TFrm_ZeruDuvIzevaz::CriaTopo() {
    Label1 = new QLabel(QStringLiteral("Examinar:"), Panel4);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(LugarLabel1);
    // Only a position is given, so the label is sized to fit its text.
    Label1->adjustSize();

    DriveComboBox1 = new SeletorDeUnidades(Panel4);
    DriveComboBox1->setGeometry(LugarDriveComboBox1);

    cbgenero = NovaCaixa("cbgenero", QStringLiteral("Separar por Gênero"), Panel4, Lugarcbgenero);
    cbManter =
        NovaCaixa("cbManter", QStringLiteral("Manter arquivo original"), Panel4, LugarcbManter);

    // Tab goes from the folder tree to the file list, the drive selector and the check boxes.
    setTabOrder(DirectoryListBox1, FileListBox1);
    setTabOrder(FileListBox1, DriveComboBox1);
    setTabOrder(DriveComboBox1, cbgenero);
    setTabOrder(cbgenero, cbManter);
}

void TFrm_ZeruDuvIzevaz::CriaBase() {
    BTodas = NovoBotao("BTodas", QStringLiteral("Converter Todas"), Panel5, LugarBTodas);
    BSelecionadas = NovoBotao("BSelecionadas", QStringLiteral("Converter Selecionadas"), Panel5,
                              LugarBSelecionadas);
    // The & makes F the button's mnemonic, which Qt fires with Alt; AceleradorDeFechar adds plain
    // F as well.
    BFechar = NovoBotao("BFechar", QStringLiteral("&Fechar"), Panel5, LugarBFechar);
}

void TFrm_ZeruDuvIzevaz::CriaAcoes() {
    ActionList1 = new QActionGroup(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    // With no exclusion policy, the group only holds the actions together and never unchecks one
    // when another is checked.
    ActionList1->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);

    Expandir = new QAction(QStringLiteral("Expande"), ActionList1);
    Expandir->setObjectName(QStringLiteral("Expandir"));
    Expandir->setShortcut(QKeySequence(Qt::Key_F5));
    // Added to the window so that its shortcut is active in the window's default window-wide
    // context; the same holds for SelectAll below.
    addAction(Expandir);

    // Ctrl+A selects every row of the file list from whichever control holds the focus.
    SelectAll = new QAction(QStringLiteral("Selecionar Todas"), ActionList1);
    SelectAll->setObjectName(QStringLiteral("SelectAll"));
    SelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    addAction(SelectAll);
}

void TFrm_ZeruDuvIzevaz::LigaControles() {
    // AbrePasta sets only the tree, so this connection is what carries each new folder on to the
    // file list and the drive selector.
    connect(DirectoryListBox1, &ArvoreDePastas::DirectoryChanged, this,
            [this](const std::string& folder) {
                FileListBox1->SetDirectory(folder);
                DriveComboBox1->MostraPasta(folder);
            });
    connect(DriveComboBox1, &SeletorDeUnidades::PastaEscolhida, this,
            [this](const std::string& folder) {
                // SetDirectory runs inside ComRelatorio. Either way, the selector is then set to
                // whatever folder the tree holds, so after a failed change it shows the tree's
                // folder again, not the one picked.
                ComRelatorio(this, [&] { DirectoryListBox1->SetDirectory(folder); });
                DriveComboBox1->MostraPasta(DirectoryListBox1->Directory());
            });
    connect(Expandir, &QAction::triggered, this, &TFrm_ZeruDuvIzevaz::ExpandirExecute);
    connect(SelectAll, &QAction::triggered, FileListBox1, &CaixaDeArquivos::SelectAll);
    connect(BFechar, &QPushButton::clicked, this, &TFrm_ZeruDuvIzevaz::BFecharClick);
    connect(BTodas, &QPushButton::clicked, this, &TFrm_ZeruDuvIzevaz::BTodasClick);
    connect(BSelecionadas, &QPushButton::clicked, this, &TFrm_ZeruDuvIzevaz::BSelecionadasClick);
}

void TFrm_ZeruDuvIzevaz::Centraliza() {
    // screen() can be null, for example with no screen attached, and the window then stays where
    // it was placed.
    const QScreen* tela = screen();
    if (tela == nullptr) {
        return;
    }
    const QRect area = tela->availableGeometry();
    // Example: an available area at (0, 0) of 1920×1040 and a window of 456×269 give x =
    // (1920−456)/2 = 732 and y = (1040−269)/2 = 385, with integer division.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void TFrm_ZeruDuvIzevaz::AbrePasta(const std::string& folder) {
    DirectoryListBox1->SetDirectory(folder);
}

void TFrm_ZeruDuvIzevaz::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Panel1 is in no layout, so on every resize it is stretched by hand over the whole client
    // area.
    Panel1->setGeometry(rect());
}

void TFrm_ZeruDuvIzevaz::closeEvent(QCloseEvent* event) {
    FormClose(event);
}

// Keys reach this method when the window itself holds the focus, or when a child leaves them
// unhandled and they propagate up. The F accelerator is tried first, Escape is handled only when
// the window holds the focus, and every other key goes to the base class.
void TFrm_ZeruDuvIzevaz::keyPressEvent(QKeyEvent* event) {
    if (AceleradorDeFechar(event)) {
        return;
    }
    if (JanelaTemOFoco()) {
        FormKeyDown(event);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFrm_ZeruDuvIzevaz::event(QEvent* event) {
    // FormDeactivate runs before the base class sees the event, and it may close the window.
    if (event->type() == QEvent::WindowDeactivate) {
        FormDeactivate();
    }
    return QWidget::event(event);
}

void TFrm_ZeruDuvIzevaz::FormClose(QCloseEvent* event) {
    event->accept();
}

void TFrm_ZeruDuvIzevaz::BFecharClick() {
    close();
}

void TFrm_ZeruDuvIzevaz::BTodasClick() {
    // The window itself is the FrenteDoPasse of the pass: the pass reads the options and sets the
    // pointer through it.
    ComRelatorio(this, [this] { ConverterTodas(conversor_, *FileListBox1, *this); });
}

void TFrm_ZeruDuvIzevaz::FormDeactivate() {
    // Only another window of this program closes the window: not the error box, not a drop-down
    // list, and not another application (then no window of ours is active).
    const QWidget* ativa = QApplication::activeWindow();
    // windowType() keeps only the type bits, so a drop-down list's Popup type fails both
    // comparisons; a QMessageBox is a Dialog, so the cast excludes it separately.
    const bool outraJanela =
        ativa != nullptr && ativa != this &&
        (ativa->windowType() == Qt::Window || ativa->windowType() == Qt::Dialog) &&
        qobject_cast<const QMessageBox*>(ativa) == nullptr;
    if (outraJanela) {
        close();
    }
}

void TFrm_ZeruDuvIzevaz::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Keys other than Escape are marked ignored, as they were not used here.
    event->ignore();
}

// F5 toggles the panel of the folder tree: it is shown when hidden and hidden when shown.
void TFrm_ZeruDuvIzevaz::ExpandirExecute() {
    if (Panel2->isHidden()) {
        Panel2->show();
        return;
    }
    // Qt would pass the focus of a hidden control on to the next one; here the window keeps it.
    if (Panel2->isAncestorOf(QApplication::focusWidget())) {
        setFocus();
    }
    Panel2->hide();
}

void TFrm_ZeruDuvIzevaz::BSelecionadasClick() {
    ComRelatorio(this, [this] { ConverterSelecionadas(conversor_, *FileListBox1, *this); });
}

bool TFrm_ZeruDuvIzevaz::JanelaTemOFoco() const {
    const QWidget* foco = QApplication::focusWidget();
    // A null focus widget also counts as the window's own focus. isActiveWindow is needed because
    // focusWidget() is null as well while another application is active.
    return isActiveWindow() && (foco == this || foco == nullptr);
}

bool TFrm_ZeruDuvIzevaz::AceleradorDeFechar(QKeyEvent* event) {
    // Shift and the keypad flag are allowed, so Shift+F and Caps Lock both give "F", which matches
    // case-insensitively. Ctrl+F or Alt+F leave a modifier in `others` and return false, so Alt+F
    // is left to Qt's own mnemonic.
    const Qt::KeyboardModifiers others =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (others != Qt::NoModifier ||
        event->text().compare(QLatin1String("f"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    // A check box takes no typed text, so F there is free for the button; any other control with
    // the focus keeps the F.
    if (!JanelaTemOFoco() && qobject_cast<QCheckBox*>(QApplication::focusWidget()) == nullptr) {
        return false;
    }
    // click() emits clicked, which reaches BFecharClick and then close().
    BFechar->click();
    return true;
}

Opcoes TFrm_ZeruDuvIzevaz::OpcoesAtuais() {
    // Read from the controls on every call, in the same field order as the command line's Front:
    // genre, keep, then the tree's current folder.
    return {cbgenero->isChecked(), cbManter->isChecked(), DirectoryListBox1->Directory()};
}

void TFrm_ZeruDuvIzevaz::CursorAmpulheta() {
    // Override cursors stack: each call here must be matched by one CursorPadrao, or the wait
    // cursor stays.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TFrm_ZeruDuvIzevaz::CursorPadrao() {
    QApplication::restoreOverrideCursor();
}

} // namespace mirelvo
