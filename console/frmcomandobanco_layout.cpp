// The console window's controls and their places.
#include "console/commandtab.h"
#include "console/floatingpanel.h"
#include "console/frmcomandobanco.h"
#include "console/schemabrowser.h"
#include "ui/forms.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vantiro::console {

using ui::criar;
using ui::rotulo;

namespace {

const QColor kFundoEscuro(45, 62, 80);
const QColor kMoldura(30, 30, 60);
const QColor kCinza(200, 200, 200);
const QColor kVerde(0, 128, 0);

} // namespace

// Order matters here: both columns must exist before they go into the root layout, and
// montarPnlGeraInsert() takes TabComandos, created in montarAreaPrincipal(), as its parent.
// PnlBases is created after the two columns and is their sibling, so it is stacked above them.
void TFrmComandoBanco::montarJanela()
{
    setObjectName(QStringLiteral("FrmComandoBanco"));
    setWindowTitle(QStringLiteral("Comandos no Banco"));
    setFont(ui::tahoma(11));
    resize(1366, 768);

    auto *raiz = new QHBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    montarPainelEsquerdo();
    montarAreaPrincipal();
    raiz->addWidget(PnlLateralEsquerdo);
    // The stretch gives the main area all the width the left panel leaves: at 1366 pixels that is
    // 1366 - 377 = 989. A hidden widget takes no room in a box layout, so hiding the left panel
    // gives the main area the whole width.
    raiz->addWidget(PnlFundoPrincipal, 1);
    // These two panels float: neither is added to a layout, so showing, hiding or moving them
    // shifts nothing else.
    montarPainelBases();
    montarPnlGeraInsert();

    TimerAutoExecuta = new QTimer(this);
    TimerAutoExecuta->setObjectName(QStringLiteral("TimerAutoExecuta"));
    // 1000 ms agrees with the slider's starting value of 1 second. The timer is only created here,
    // not started.
    TimerAutoExecuta->setInterval(1000);
}

void TFrmComandoBanco::montarPainelEsquerdo()
{
    PnlLateralEsquerdo = ui::painel(this, QStringLiteral("PnlLateralEsquerdo"), kFundoEscuro);
    PnlLateralEsquerdo->setFixedWidth(377);
    auto *coluna = new QVBoxLayout(PnlLateralEsquerdo);
    coluna->setContentsMargins(0, 4, 0, 0);
    coluna->setSpacing(3);

    LblBasesDeDados = rotulo(PnlLateralEsquerdo, QStringLiteral("LblBasesDeDados"), QStringLiteral("Bases de Dados"),
                             ui::tahoma(11, true), Qt::white);
    LblBasesDeDados->setContentsMargins(4, 0, 0, 0);
    coluna->addWidget(LblBasesDeDados);

    // The caption starts as NoDatabaseSelected, the same value baseDaSessao() gives for a closed
    // session, so the two agree before any database is chosen.
    PnlBaseSelecionada = ui::botao(PnlLateralEsquerdo, QStringLiteral("PnlBaseSelecionada"), NoDatabaseSelected);
    PnlBaseSelecionada->setColor(Qt::white);
    PnlBaseSelecionada->setCaptionFont(ui::kTahoma, 13, true, kVerde);
    PnlBaseSelecionada->setToolTip(QStringLiteral("Selecionar banco! (Botão direito p/ anexar base)"));
    PnlBaseSelecionada->setFixedHeight(30);
    // With this policy Qt opens no menu itself; it emits customContextMenuRequested, and
    // PopupMenuAnexar appears only if a handler of that signal opens it.
    PnlBaseSelecionada->setContextMenuPolicy(Qt::CustomContextMenu);
    coluna->addWidget(PnlBaseSelecionada);

    PopupMenuAnexar = criar<QMenu>(this, QStringLiteral("PopupMenuAnexar"));
    AnexarBase1 = PopupMenuAnexar->addAction(QStringLiteral("Anexar Base"));
    AnexarBase1->setObjectName(QStringLiteral("AnexarBase1"));

    // The browser gets the window as its ConsoleContext while the window is still half built.
    // PgCtrlComandos and CBoxTabelaInsert are null at this point, so tabelaInsertBox() returns
    // nullptr and the browser's constructor must not rely on either.
    PnlFontededados = new TSchemaBrowser(*this, PnlLateralEsquerdo);
    // The rule is answered by the window, which gets the proposed new height. Capturing `this`
    // holds because the browser is a descendant of the window and is destroyed with it.
    PnlFontededados->setRegraDoSplitter([this](int novaAltura) { return Splitter3CanResize(novaAltura); });
    coluna->addWidget(PnlFontededados, 1);
}

void TFrmComandoBanco::montarAreaPrincipal()
{
    PnlFundoPrincipal = criar<QFrame>(this, QStringLiteral("PnlFundoPrincipal"));
    auto *coluna = new QVBoxLayout(PnlFundoPrincipal);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    // Top strip: hide the left panel, auto-execution.
    PnlTopo = criar<QFrame>(PnlFundoPrincipal, QStringLiteral("PnlTopo"));
    // The heights depend on each other: 40 minus the two 4-pixel margins leaves 32, exactly the
    // height of Panel26. Changing one means changing the other.
    PnlTopo->setFixedHeight(40);
    auto *topo = new QHBoxLayout(PnlTopo);
    topo->setContentsMargins(4, 4, 4, 4);
    topo->setSpacing(8);
    Panel26 = ui::painel(PnlTopo, QStringLiteral("Panel26"), kCinza);
    Panel26->setFixedSize(36, 32);
    auto *p26 = new QHBoxLayout(Panel26);
    p26->setContentsMargins(2, 2, 2, 2);
    ImgOcultaPnlEsquerdo = ui::botao(Panel26, QStringLiteral("ImgOcultaPnlEsquerdo"), QStringLiteral("◀"));
    ImgOcultaPnlEsquerdo->setBevel(ui::PanelButton::Bevel::None);
    ImgOcultaPnlEsquerdo->setCaptionFont(ui::kTahoma, 16, true, QColor(40, 40, 40));
    ImgOcultaPnlEsquerdo->setToolTip(QStringLiteral("Ocultar Painel Esquerdo"));
    p26->addWidget(ImgOcultaPnlEsquerdo);
    CkAutoExecuta = criar<QCheckBox>(PnlTopo, QStringLiteral("CkAutoExecuta"));
    CkAutoExecuta->setText(QStringLiteral("Auto Executa"));
    CkAutoExecuta->setFont(ui::tahoma(11, true));
    TrackBarAutoExecuta = criar<QSlider>(PnlTopo, QStringLiteral("TrackBarAutoExecuta"));
    TrackBarAutoExecuta->setOrientation(Qt::Horizontal);
    // The range is set before the value so that 1 is already the minimum when it is applied. The
    // slider counts whole seconds, from 1 to 10.
    TrackBarAutoExecuta->setRange(1, 10);
    TrackBarAutoExecuta->setSingleStep(1);
    // Qt's default page step is 10, which would carry the handle from one end of this short range
    // to the other on a single click in the groove.
    TrackBarAutoExecuta->setPageStep(1);
    TrackBarAutoExecuta->setValue(1);
    TrackBarAutoExecuta->setTickPosition(QSlider::TicksBelow);
    TrackBarAutoExecuta->setTickInterval(1);
    TrackBarAutoExecuta->setFixedWidth(150);
    TrackBarAutoExecuta->setToolTip(QStringLiteral("Segundos"));
    topo->addWidget(Panel26);
    topo->addWidget(CkAutoExecuta);
    topo->addWidget(TrackBarAutoExecuta);
    // The trailing stretch takes the spare width, which keeps the three controls together at the
    // left.
    topo->addStretch(1);
    coluna->addWidget(PnlTopo);

    // Two tab widgets are nested: PageControl1 holds the page "Comandos", and PgCtrlComandos
    // inside it holds the command tabs.
    PageControl1 = criar<QTabWidget>(PnlFundoPrincipal, QStringLiteral("PageControl1"));
    TabComandos = criar<QWidget>(PageControl1, QStringLiteral("TabComandos"));
    PageControl1->addTab(TabComandos, QStringLiteral("Comandos"));
    auto *pagina = new QVBoxLayout(TabComandos);
    pagina->setContentsMargins(2, 2, 2, 2);
    PgCtrlComandos = criar<QTabWidget>(TabComandos, QStringLiteral("PgCtrlComandos"));
    for (int n = 1; n <= 4; ++n) {
        auto *tab = new TCommandTab(n, *this, PgCtrlComandos);
        // Tab numbers start at 1 and the array at 0, so tab 4 is kept in tabs_[3], which is where
        // commandTab(4) looks. The four tabs are also added first, so they take page indexes 0 to
        // 3.
        tabs_[n - 1] = tab;
        PgCtrlComandos->addTab(tab, tab->caption());
    }
    pagina->addWidget(PgCtrlComandos);
    coluna->addWidget(PageControl1, 1);

    PopupCriaAnotacao = criar<QMenu>(this, QStringLiteral("PopupCriaAnotacao"));
    MenuItem1 = PopupCriaAnotacao->addAction(QStringLiteral("Nova Anotação"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    // The policy is set on the tab bar alone, so a right click inside a page does not raise this
    // request and the editors keep their own context menus.
    PgCtrlComandos->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TFrmComandoBanco::montarPainelBases()
{
    PnlBases = ui::painel(this, QStringLiteral("PnlBases"), kMoldura);
    PnlBases->setToolTip(QStringLiteral("Mover"));
    // No layout manages this panel, so its place and size come from here: 256 by 468, at the
    // window's left edge and 35 pixels down, in window coordinates.
    PnlBases->setGeometry(0, 35, 256, 468);
    // An explicit hide() is remembered by Qt, so the panel stays hidden when the window itself is
    // shown and needs its own show().
    PnlBases->hide();
    ArrastarPeloFundo::instalar(PnlBases);
    auto *coluna = new QVBoxLayout(PnlBases);
    coluna->setContentsMargins(4, 4, 4, 4);
    coluna->setSpacing(4);

    auto *cabecalho = new QHBoxLayout;
    cabecalho->setSpacing(0);
    PnlServidor = criar<QLabel>(PnlBases, QStringLiteral("PnlServidor"));
    PnlServidor->setFixedHeight(35);
    PnlServidor->setFont(ui::tahoma(11, true));
    // A label normally lets its parent show through; the white Window colour set below is painted
    // only because the background fill is on.
    PnlServidor->setAutoFillBackground(true);
    {
        QPalette p = PnlServidor->palette();
        p.setColor(QPalette::Window, Qt::white);
        PnlServidor->setPalette(p);
    }
    Panel24 = ui::botao(PnlBases, QStringLiteral("Panel24"), QStringLiteral("X"));
    Panel24->setColor(QColor(220, 60, 60));
    Panel24->setCaptionFont(ui::kTahoma, 13, true, Qt::white);
    Panel24->setToolTip(QStringLiteral("Fechar (Selecionar Base)"));
    // Same 35 pixels as PnlServidor's height, so that the close button and the server name form
    // one even header row.
    Panel24->setFixedSize(35, 35);
    cabecalho->addWidget(PnlServidor, 1);
    cabecalho->addWidget(Panel24);
    coluna->addLayout(cabecalho);

    PnlAtuBases = criar<QFrame>(PnlBases, QStringLiteral("PnlAtuBases"));
    PnlAtuBases->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The selector names this one frame. QLabel also derives from QFrame, so a rule for QFrame
    // alone would draw a border around LblBases as well. The rule depends on the object name
    // staying PnlAtuBases.
    PnlAtuBases->setStyleSheet(QStringLiteral("QFrame#PnlAtuBases { border: 1px solid #c0c0c0; }"));
    auto *faixa = new QHBoxLayout(PnlAtuBases);
    faixa->setContentsMargins(4, 2, 4, 2);
    ImgAtuBases = ui::botao(PnlAtuBases, QStringLiteral("ImgAtuBases"), QStringLiteral("⟳"));
    ImgAtuBases->setBevel(ui::PanelButton::Bevel::None);
    ImgAtuBases->setCaptionFont(ui::kTahoma, 20, true, Qt::white);
    ImgAtuBases->setToolTip(QStringLiteral("Atualizar bases!"));
    ImgAtuBases->setFixedSize(28, 28);
    LblBases = rotulo(PnlAtuBases, QStringLiteral("LblBases"), QStringLiteral("Bases de Dados"), ui::tahoma(13, true), Qt::white);
    faixa->addWidget(ImgAtuBases);
    faixa->addWidget(LblBases, 1);
    coluna->addWidget(PnlAtuBases);

    LBoxBases = criar<QListWidget>(PnlBases, QStringLiteral("LBoxBases"));
    LBoxBases->setFont(ui::tahoma(24));
    LBoxBases->setSelectionMode(QAbstractItemView::SingleSelection);
    LBoxBases->setContextMenuPolicy(Qt::CustomContextMenu);
    LBoxBases->installEventFilter(this);
    // The filter is needed on both objects: in a Qt scroll area mouse events go to the viewport,
    // while key events go to the list itself. Tracking the highlighted row before a mouse press
    // (linhaAntesDoClique_) depends on the viewport one.
    LBoxBases->viewport()->installEventFilter(this);
    coluna->addWidget(LBoxBases, 1);

    PopupBases = criar<QMenu>(this, QStringLiteral("PopupBases"));
    Desanexar1 = PopupBases->addAction(QStringLiteral("Desanexar Base"));
    Desanexar1->setObjectName(QStringLiteral("Desanexar1"));
    PopupBases->addSeparator();
    ApagarBase1 = PopupBases->addAction(QStringLiteral("Apagar Base"));
    ApagarBase1->setObjectName(QStringLiteral("ApagarBase1"));
    PopupBases->addSeparator();
    ColocarOffLine1 = PopupBases->addAction(QStringLiteral("Colocar Off-Line"));
    ColocarOffLine1->setObjectName(QStringLiteral("ColocarOffLine1"));
}

void TFrmComandoBanco::montarPnlGeraInsert()
{
    // The parent is TabComandos, not the window, so the panel moves and disappears with that page.
    // It is created after PgCtrlComandos and left out of the page's layout, so it lies above the
    // command tabs.
    PnlGeraInsert = ui::painel(TabComandos, QStringLiteral("PnlGeraInsert"), kCinza);
    PnlGeraInsert->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Only the size is set; the panel stays at the page's top left corner until some code moves
    // it.
    PnlGeraInsert->resize(328, 134);
    PnlGeraInsert->hide();
    auto *coluna = new QVBoxLayout(PnlGeraInsert);
    coluna->setContentsMargins(10, 8, 10, 8);
    LblTabelaSelecionada = rotulo(PnlGeraInsert, QStringLiteral("LblTabelaSelecionada"), QStringLiteral("Tebela Selecionada"),
                                  ui::tahoma(11, true), Qt::black);
    CBoxTabelaInsert = criar<QComboBox>(PnlGeraInsert, QStringLiteral("CBoxTabelaInsert"));
    // The target can only be picked from the list, not typed, and the list is empty until it is
    // filled elsewhere.
    CBoxTabelaInsert->setEditable(false);
    CBoxTabelaInsert->setFont(ui::tahoma(16));
    auto *botoes = new QHBoxLayout;
    BitBtn9 = criar<QPushButton>(PnlGeraInsert, QStringLiteral("BitBtn9"));
    BitBtn9->setText(QStringLiteral("Iniciar"));
    BitBtn21 = criar<QPushButton>(PnlGeraInsert, QStringLiteral("BitBtn21"));
    BitBtn21->setText(QStringLiteral("Fechar"));
    botoes->addStretch(1);
    botoes->addWidget(BitBtn9);
    botoes->addWidget(BitBtn21);
    coluna->addWidget(LblTabelaSelecionada);
    coluna->addWidget(CBoxTabelaInsert);
    coluna->addLayout(botoes);
}

} // namespace vantiro::console
