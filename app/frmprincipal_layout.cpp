// The controls of the main window, at the positions, sizes, captions and colours of its layout.
#include "app/artwork.h"
#include "app/frmprincipal.h"
#include "ui/panelbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace vantiro::app {

using ui::PanelButton;

namespace {

const QString kTahoma = QStringLiteral("Tahoma");
const QColor kBranco(Qt::white);
// Shades the window takes from the desktop's scheme.
const QColor kAreaDeTrabalho(171, 171, 171); // application workspace
const QColor kDestaqueQuente(0, 102, 204);   // hot-light

QFont tahoma(int pixelSize, bool bold = false)
{
    QFont f(kTahoma);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

template <typename W>
W *criar(QWidget *parent, const QString &name)
{
    auto *w = new W(parent);
    w->setObjectName(name);
    return w;
}

QFrame *painel(QWidget *parent, const QString &name, const QColor &color)
{
    auto *p = criar<QFrame>(parent, name);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, color);
    p->setPalette(pal);
    return p;
}

PanelButton *botao(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new PanelButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// A label with a caption in the given colour and font.
QLabel *rotulo(QWidget *parent, const QString &name, const QString &caption, const QColor &color, const QFont &font)
{
    auto *l = criar<QLabel>(parent, name);
    l->setText(caption);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->adjustSize();
    return l;
}

QLineEdit *numerico(QWidget *parent, const QString &name)
{
    auto *e = criar<QLineEdit>(parent, name);
    e->setAlignment(Qt::AlignCenter);
    e->setFont(tahoma(16));
    // Digits only, typed or pasted.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// An edit that turns what is typed into upper case.
void maiusculas(QLineEdit *e)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = e->cursorPosition();
            e->setText(upper);
            e->setCursorPosition(pos);
        }
    });
}

QWidget *pagina(QTabWidget *tabs, const QString &name, const QString &caption)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    tabs->addTab(page, caption);
    return page;
}

} // namespace

void TFrmPrincipal::montarJanela()
{
    setObjectName(QStringLiteral("FrmPrincipal"));
    setWindowTitle(QStringLiteral("Vantiro v2.2.0.0"));
    setWindowIcon(artwork::janela());
    setFont(tahoma(11));
    // Fixed border with the system menu and the minimise button only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(868, 571);

    PgCtrlAbas = criar<QTabWidget>(this, QStringLiteral("PgCtrlAbas"));
    PgCtrlAbas->setGeometry(3, 3, width() - 6, height() - 6);
    TabMovimentacao = pagina(PgCtrlAbas, QStringLiteral("TabMovimentacao"), QStringLiteral("Movimentação"));
    TabSheet2 = pagina(PgCtrlAbas, QStringLiteral("TabSheet2"), QStringLiteral("Consultrar Entregas"));
    TabImpressao = pagina(PgCtrlAbas, QStringLiteral("TabImpressão"), QStringLiteral("Impressão de Etiquetas"));
    TabSheet1 = pagina(PgCtrlAbas, QStringLiteral("TabSheet1"), QStringLiteral("Cadastros Básico"));
    v = pagina(PgCtrlAbas, QStringLiteral("v"), QStringLiteral("Parametros"));

    montarMovimentacao();
    montarConsulta();
    montarImpressao();
    montarCadastros();
    montarParametros();

    if (const QScreen *tela = QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TFrmPrincipal::montarMovimentacao()
{
    auto *layout = new QVBoxLayout(TabMovimentacao);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = painel(TabMovimentacao, QStringLiteral("Panel1"), kBranco);
    layout->addWidget(Panel1);

    Image3 = criar<QLabel>(Panel1, QStringLiteral("Image3"));
    Image3->setGeometry(136, 204, 589, 325);
    Image3->setAlignment(Qt::AlignCenter);
    Image3->setPixmap(artwork::entregas(QSize(520, 290)));

    Image5 = botao(Panel1, QStringLiteral("Image5"), QString());
    Image5->setBevel(PanelButton::Bevel::None);
    Image5->setGeometry(8, 16, 32, 32);
    Image5->setPixmap(artwork::relatorios(32));
    Image5->setToolTip(QStringLiteral("Relatórios"));

    PnlRealizarEntrega = botao(Panel1, QStringLiteral("PnlRealizarEntrega"), QStringLiteral("Realizar Entrega ( F3 )"));
    PnlRealizarEntrega->setGeometry(610, 8, 216, 40);
    PnlRealizarEntrega->setColor(palette().color(QPalette::Highlight));
    PnlRealizarEntrega->setCaptionFont(kTahoma, 19, false, kBranco);
    connect(PnlRealizarEntrega, &PanelButton::clicked, this, &TFrmPrincipal::PnlRealizarEntregaClick);

    PnlConectarBase = botao(Panel1, QStringLiteral("PnlConectarBase"), QStringLiteral("Conectar"));
    PnlConectarBase->setBevel(PanelButton::Bevel::None);
    PnlConectarBase->setGeometry(760, 499, 78, 25);
    PnlConectarBase->setColor(CorDesconectado);
    PnlConectarBase->setCaptionFont(kTahoma, 11, true, kBranco);
    connect(PnlConectarBase, &PanelButton::clicked, this, &TFrmPrincipal::PnlConectarBaseClick);

    // The report list, shown over the tab by the "Relatórios" icon.
    PnlImpressao = painel(Panel1, QStringLiteral("PnlImpressao"), kAreaDeTrabalho);
    PnlImpressao->setGeometry(0, 0, 422, 334);
    auto *lista = new QVBoxLayout(PnlImpressao);
    lista->setContentsMargins(0, 0, 0, 0);
    lista->setSpacing(0);
    LBoxListaRelatorios = criar<QListWidget>(PnlImpressao, QStringLiteral("LBoxListaRelatorios"));
    LBoxListaRelatorios->setFont(tahoma(21));
    LBoxListaRelatorios->setCursor(Qt::PointingHandCursor);
    LBoxListaRelatorios->setUniformItemSizes(true);
    LBoxListaRelatorios->setStyleSheet(QStringLiteral("QListWidget::item { height: 25px; }"));
    lista->addWidget(LBoxListaRelatorios);
    Panel4 = botao(PnlImpressao, QStringLiteral("Panel4"), QStringLiteral("CANCELAR"));
    Panel4->setFixedHeight(34);
    Panel4->setColor(QColor(0, 128, 192));
    Panel4->setCaptionFont(kTahoma, 16, true, kBranco);
    lista->addWidget(Panel4);
    PnlImpressao->hide();
    PnlImpressao->raise();
}

void TFrmPrincipal::montarConsulta()
{
    auto *layout = new QVBoxLayout(TabSheet2);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel14 = painel(TabSheet2, QStringLiteral("Panel14"), QColor(64, 128, 128));
    layout->addWidget(Panel14);
    const QFont legenda = tahoma(11, true);

    auto *coluna = new QVBoxLayout(Panel14);
    coluna->setContentsMargins(6, 0, 6, 6);
    coluna->setSpacing(4);

    // Filters, along the top.
    auto *filtros = new QWidget(Panel14);
    filtros->setFixedHeight(56);
    coluna->addWidget(filtros);
    Label7 = rotulo(filtros, QStringLiteral("Label7"), QStringLiteral("Por Etiqueta"), kBranco, legenda);
    Label7->move(2, 8);
    EdtPesqEtiqueta = criar<QLineEdit>(filtros, QStringLiteral("EdtPesqEtiqueta"));
    EdtPesqEtiqueta->setGeometry(2, 24, 120, 23);
    Label2 = rotulo(filtros, QStringLiteral("Label2"), QStringLiteral("Data Inicial"), kBranco, legenda);
    Label2->move(134, 8);
    Dt1 = criar<QDateEdit>(filtros, QStringLiteral("Dt1"));
    Dt1->setGeometry(134, 24, 110, 23);
    Label5 = rotulo(filtros, QStringLiteral("Label5"), QStringLiteral("Data Final"), kBranco, legenda);
    Label5->move(256, 8);
    Dt2 = criar<QDateEdit>(filtros, QStringLiteral("Dt2"));
    Dt2->setGeometry(256, 24, 110, 23);
    for (QDateEdit *d : {Dt1, Dt2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    Label8 = rotulo(filtros, QStringLiteral("Label8"), QStringLiteral("Por Cliente"), kBranco, legenda);
    Label8->move(378, 8);
    EdtPesqCliente = criar<QLineEdit>(filtros, QStringLiteral("EdtPesqCliente"));
    EdtPesqCliente->setGeometry(378, 24, 250, 23);
    maiusculas(EdtPesqCliente);
    CkBoxReceberNaEntrega = criar<QCheckBox>(filtros, QStringLiteral("CkBoxReceberNaEntrega"));
    CkBoxReceberNaEntrega->setGeometry(642, 27, 16, 16);
    Label9 = botao(filtros, QStringLiteral("Label9"), QStringLiteral("Receber na Rota"));
    Label9->setBevel(PanelButton::Bevel::None);
    Label9->setCursor(Qt::ArrowCursor);
    Label9->setCaptionFont(kTahoma, 11, true, kBranco);
    Label9->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label9->setGeometry(662, 25, 110, 20);
    ImgListarEntregas = botao(filtros, QStringLiteral("ImgListarEntregas"), QString());
    ImgListarEntregas->setBevel(PanelButton::Bevel::None);
    ImgListarEntregas->setPixmap(artwork::listar(36));
    ImgListarEntregas->setGeometry(800, 10, 40, 40);

    // The delivery list with its count and the receive panel, over the package grid.
    Splitter1 = criar<QSplitter>(Panel14, QStringLiteral("Splitter1"));
    Splitter1->setOrientation(Qt::Vertical);
    coluna->addWidget(Splitter1, 1);

    auto *areaLista = new QWidget(Splitter1);
    auto *linhaLista = new QHBoxLayout(areaLista);
    linhaLista->setContentsMargins(0, 0, 0, 0);
    auto *colunaLista = new QVBoxLayout;
    linhaLista->addLayout(colunaLista, 1);
    DBGrid1 = criar<QTableView>(areaLista, QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    colunaLista->addWidget(DBGrid1, 1);
    auto *contagem = new QHBoxLayout;
    Label6 = rotulo(areaLista, QStringLiteral("Label6"), QStringLiteral("Total"), kBranco, legenda);
    LblTotalReg = rotulo(areaLista, QStringLiteral("LblTotalReg"), QStringLiteral("0"), kBranco, legenda);
    PnlReceber = botao(areaLista, QStringLiteral("PnlReceber"), QStringLiteral("Receber"));
    PnlReceber->setFixedSize(90, 24);
    PnlReceber->setColor(QColor(0, 128, 192));
    PnlReceber->setCaptionFont(kTahoma, 11, true, kBranco);
    PnlReceber->hide();
    PnlAbrirEntrega = botao(areaLista, QStringLiteral("PnlAbrirEntrega"), QStringLiteral("Abrir Entrega"));
    PnlAbrirEntrega->setFixedSize(90, 24);
    PnlAbrirEntrega->setColor(QColor(0, 128, 192));
    PnlAbrirEntrega->setCaptionFont(kTahoma, 11, true, kBranco);
    PnlAbrirEntrega->hide();
    contagem->addWidget(Label6);
    contagem->addWidget(LblTotalReg);
    contagem->addSpacing(12);
    contagem->addWidget(PnlReceber);
    contagem->addWidget(PnlAbrirEntrega);
    contagem->addStretch(1);
    colunaLista->addLayout(contagem);

    PnlRecebimento = painel(areaLista, QStringLiteral("PnlRecebimento"), QColor(64, 128, 128));
    PnlRecebimento->setFixedWidth(210);
    PnlRecebimento->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *recebimento = new QVBoxLayout(PnlRecebimento);
    recebimento->setContentsMargins(6, 6, 6, 6);
    Label1 = rotulo(PnlRecebimento, QStringLiteral("Label1"), QStringLiteral("Forma Recebida"), kBranco, legenda);
    recebimento->addWidget(Label1);
    LBoxFormaRecebimento = criar<QListWidget>(PnlRecebimento, QStringLiteral("LBoxFormaRecebimento"));
    LBoxFormaRecebimento->setProperty("Tag", -1);
    LBoxFormaRecebimento->setStyleSheet(QStringLiteral("QListWidget::item { height: 23px; }"));
    recebimento->addWidget(LBoxFormaRecebimento, 1);
    auto *botoes = new QHBoxLayout;
    Panel7 = botao(PnlRecebimento, QStringLiteral("Panel7"), QStringLiteral("Confirmar"));
    Panel8 = botao(PnlRecebimento, QStringLiteral("Panel8"), QStringLiteral("Cancelar"));
    for (PanelButton *b : {Panel7, Panel8}) {
        b->setFixedHeight(28);
        b->setColor(QColor(0, 128, 192));
        b->setCaptionFont(kTahoma, 11, true, kBranco);
        botoes->addWidget(b);
    }
    recebimento->addLayout(botoes);
    linhaLista->addWidget(PnlRecebimento);
    PnlRecebimento->hide();

    DBGridEtiquetas = criar<QTableView>(Splitter1, QStringLiteral("DBGridEtiquetas"));
    DBGridEtiquetas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEtiquetas->verticalHeader()->hide();
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 1);
}

void TFrmPrincipal::montarImpressao()
{
    Image1 = criar<QLabel>(TabImpressao, QStringLiteral("Image1"));
    auto *layout = new QVBoxLayout(TabImpressao);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);
    Image1->setPixmap(artwork::folhaEtiquetas(QSize(862, 540)));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setMinimumSize(1, 1);

    PnlFundoImpressaoEtq = painel(TabImpressao, QStringLiteral("PnlFundoImpressaoEtq"), QColor(136, 179, 9));
    PnlFundoImpressaoEtq->setGeometry(600, 24, 177, 214);
    PnlFundoImpressaoEtq->raise();
    const QFont legenda = tahoma(13, true);

    Label3 = rotulo(PnlFundoImpressaoEtq, QStringLiteral("Label3"), QStringLiteral("Última Etiqueta"), kBranco, legenda);
    Label3->move(9, 18);
    EdtUltimaEtiqueta = numerico(PnlFundoImpressaoEtq, QStringLiteral("EdtUltimaEtiqueta"));
    EdtUltimaEtiqueta->setGeometry(9, 39, 152, 27);
    Image2 = botao(PnlFundoImpressaoEtq, QStringLiteral("Image2"), QString());
    Image2->setBevel(PanelButton::Bevel::None);
    Image2->setGeometry(137, 73, 24, 24);
    Image2->setPixmap(artwork::gravar(24));
    Image2->setToolTip(QStringLiteral("Gravar"));
    Label4 = rotulo(PnlFundoImpressaoEtq, QStringLiteral("Label4"), QStringLiteral("Gerar"), kBranco, legenda);
    Label4->move(9, 107);
    EdtGerar = numerico(PnlFundoImpressaoEtq, QStringLiteral("EdtGerar"));
    EdtGerar->setGeometry(9, 125, 154, 27);
    EdtGerar->setPlaceholderText(QStringLiteral("Digite a Quantidade"));
    PnlImpressaoEtiqueta = botao(PnlFundoImpressaoEtq, QStringLiteral("PnlImpressaoEtiqueta"), QStringLiteral("Impressão"));
    PnlImpressaoEtiqueta->setGeometry(35, 170, 105, 32);
    PnlImpressaoEtiqueta->setColor(kDestaqueQuente);
    PnlImpressaoEtiqueta->setCaptionFont(kTahoma, 13, false, kBranco);
}

void TFrmPrincipal::montarCadastros()
{
    Panel3 = botao(TabSheet1, QStringLiteral("Panel3"), QStringLiteral("Valores das Encomendas"));
    Panel3->setGeometry(234, 90, 165, 108);
    Panel2 = botao(TabSheet1, QStringLiteral("Panel2"), QStringLiteral("Formas de Recebimento"));
    Panel2->setGeometry(512, 90, 165, 108);
    for (PanelButton *b : {Panel3, Panel2}) {
        b->setColor(kBranco);
        b->setCaptionFont(kTahoma, 13, false, palette().color(QPalette::WindowText));
        b->setWordWrap(true);
    }
    connect(Panel3, &PanelButton::clicked, this, &TFrmPrincipal::Panel3Click);
    connect(Panel2, &PanelButton::clicked, this, &TFrmPrincipal::Panel2Click);
}

void TFrmPrincipal::montarParametros()
{
    Button1 = criar<QPushButton>(v, QStringLiteral("Button1"));
    Button1->setText(QStringLiteral("Comandos no Banco"));
    Button1->setGeometry(24, 24, 145, 25);
    Button1->setCursor(Qt::PointingHandCursor);
    connect(Button1, &QPushButton::clicked, this, &TFrmPrincipal::Button1Click);

    GroupBox1 = criar<QGroupBox>(v, QStringLiteral("GroupBox1"));
    GroupBox1->setTitle(QStringLiteral("Ticket Comprovante de Entrega"));
    GroupBox1->setGeometry(24, 72, 257, 54);
    CBoxTicketComprovanteEntrega = criar<QComboBox>(GroupBox1, QStringLiteral("CBoxTicketComprovanteEntrega"));
    CBoxTicketComprovanteEntrega->setEditable(false);
    CBoxTicketComprovanteEntrega->setGeometry(10, 22, 236, 22);
    CBoxTicketComprovanteEntrega->setProperty("Tag", -1);
}

} // namespace vantiro::app
