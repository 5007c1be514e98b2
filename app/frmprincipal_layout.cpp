// The controls of the main window, at the positions, sizes, captions and colours of its layout.
#include "app/artwork.h"
#include "app/frmprincipal.h"
#include "deliveries/consultaentregas.h"
#include "ui/forms.h"
#include "ui/panelbutton.h"
#include "ui/teclado.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vantiro::app {

using ui::PanelButton;
using ui::botao;
using ui::criar;
using ui::kTahoma;
using ui::painel;
using ui::tahoma;

namespace {

const QColor kBranco(Qt::white);
// Shades the window takes from the desktop's scheme.
const QColor kAreaDeTrabalho(171, 171, 171); // application workspace
const QColor kDestaqueQuente(0, 102, 204);   // hot-light


QLineEdit *numerico(QWidget *parent, const QString &name)
{
    auto *e = criar<QLineEdit>(parent, name);
    e->setAlignment(Qt::AlignCenter);
    e->setFont(tahoma(16));
    // Digits only, typed or pasted.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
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
    ui::primeiroItemNaSeta(LBoxListaRelatorios);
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
    // The tab's controls and their behaviour live in their own class; the window keeps pointers to them.
    auto *layout = new QVBoxLayout(TabSheet2);
    layout->setContentsMargins(0, 0, 0, 0);
    ConsultaEntregas = new deliveries::TConsultaEntregas([this] { return Gerais.get(); }, TabSheet2);
    layout->addWidget(ConsultaEntregas);
    deliveries::TConsultaEntregas &c = *ConsultaEntregas;
    c.ImgListarEntregas->setPixmap(artwork::listar(36));
    connect(&c, &deliveries::TConsultaEntregas::abrirEntrega, this, &TFrmPrincipal::deliveryWindowRequested);

    Panel14 = c.Panel14;
    Label7 = c.Label7;
    EdtPesqEtiqueta = c.EdtPesqEtiqueta;
    Label2 = c.Label2;
    Dt1 = c.Dt1;
    Label5 = c.Label5;
    Dt2 = c.Dt2;
    Label8 = c.Label8;
    EdtPesqCliente = c.EdtPesqCliente;
    CkBoxReceberNaEntrega = c.CkBoxReceberNaEntrega;
    Label9 = c.Label9;
    ImgListarEntregas = c.ImgListarEntregas;
    Splitter1 = c.Splitter1;
    DBGrid1 = c.DBGrid1;
    Label6 = c.Label6;
    LblTotalReg = c.LblTotalReg;
    PnlReceber = c.PnlReceber;
    PnlAbrirEntrega = c.PnlAbrirEntrega;
    PnlRecebimento = c.PnlRecebimento;
    Label1 = c.Label1;
    LBoxFormaRecebimento = c.LBoxFormaRecebimento;
    Panel7 = c.Panel7;
    Panel8 = c.Panel8;
    DBGridEtiquetas = c.DBGridEtiquetas;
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

    Label3 = ui::rotulo(PnlFundoImpressaoEtq, QStringLiteral("Label3"), QStringLiteral("Última Etiqueta"), legenda, kBranco);
    Label3->adjustSize();
    Label3->move(9, 18);
    EdtUltimaEtiqueta = numerico(PnlFundoImpressaoEtq, QStringLiteral("EdtUltimaEtiqueta"));
    EdtUltimaEtiqueta->setGeometry(9, 39, 152, 27);
    Image2 = botao(PnlFundoImpressaoEtq, QStringLiteral("Image2"), QString());
    Image2->setBevel(PanelButton::Bevel::None);
    Image2->setGeometry(137, 73, 24, 24);
    Image2->setPixmap(artwork::gravar(24));
    Image2->setToolTip(QStringLiteral("Gravar"));
    Label4 = ui::rotulo(PnlFundoImpressaoEtq, QStringLiteral("Label4"), QStringLiteral("Gerar"), legenda, kBranco);
    Label4->adjustSize();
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
