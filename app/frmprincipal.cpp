#include "app/frmprincipal.h"

#include "app/dmrbuilder.h"
#include "console/frmcomandobanco.h"
#include "data/applock.h"
#include "deliveries/frmcadastro.h"
#include "deliveries/frmrealizarentrega.h"
#include "data/connectionsingleton.h"
#include "data/dailybackup.h"
#include "data/dberror.h"
#include "data/inireader.h"
#include "data/notifier.h"
#include "data/query.h"
#include "data/tablemanager.h"
#include "reports/explorerwindow.h"
#include "reports/printroutines.h"
#include "ui/forms.h"
#include "ui/panelbutton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSysInfo>
#include <QTabWidget>

#include <exception>
#include <limits>
#include <stdexcept>

namespace vantiro::app {

using data::Conexao;

TFrmPrincipal *FrmPrincipal = nullptr;

namespace {

const QString kBasePrincipal = QStringLiteral("QN_Principal");
const QString kVezDeConectar = QStringLiteral("Vantiro.Conectar");

// The parameter row is made once; it starts with the shipped receipt chosen (when it is filed), so a
// fresh database prints receipts at once. An existing row, and its choice, are never touched.
const QString kGarantirParametros = QStringLiteral(
    " If not Exists (Select Ordem FROM    QN_Principal..Vantiro_Parametros_Gerais ) Insert Into "
    "QN_Principal..Vantiro_Parametros_Gerais   (UltimaEtiqueta, Ordem_Ticket_Comprovante) "
    " Select 0, (Select Min(i.item_id) From QN_Principal..rb_item i Inner Join QN_Principal..rb_folder f "
    " On f.folder_id = i.folder_id Where f.folder_id > 0 and f.folder_name = 'App_Vantiro' "
    " and i.item_name = 'Comprovante de Entrega' and i.deleted is null)");

const QString kLayoutsTicket = QStringLiteral(
    " Select item_id, item_name From  QN_Principal..rb_folder, QN_Principal..rb_item  Where "
    "rb_item.folder_id = rb_folder.folder_id  and rb_folder.folder_id > 0 and folder_name = 'App_Vantiro'");

const QString kLerParametros = QStringLiteral("Select * From QN_Principal..Vantiro_Parametros_Gerais ");

const QString kRelatorios = QStringLiteral(
    " Select item_id,item_name,template From rb_folder, rb_item  Where rb_item.folder_id = rb_folder.folder_id  "
    "and rb_folder.folder_id > 0  and folder_name = 'App_VantiroRel'");

const QString kGravarTicket = QStringLiteral(" Update Vantiro_Parametros_Gerais  Set Ordem_Ticket_Comprovante = ");
const QString kGravarUltimaEtiqueta =
    QStringLiteral(" Update QN_Principal..Vantiro_Parametros_Gerais  Set UltimaEtiqueta = ");

// The shared connection and its routines, for handlers that need the database.
data::Connection &conectada()
{
    if (!Conexao)
        throw data::DbError(QStringLiteral("Sem conexão com o banco de dados"));
    return *Conexao;
}

} // namespace

TFrmPrincipal::TFrmPrincipal(TDMRBuilder &dmRBuilder, QWidget *parent) : QWidget(parent), DMRBuilder_(dmRBuilder)
{
    montarJanela();
    // The windows behind the buttons and the query tab: created on first use, owned by this window.
    connect(this, &TFrmPrincipal::deliveryWindowRequested, this,
            [this](int tag) { deliveries::TFrmRealizarEntrega::abrir(this, tag); });
    connect(this, &TFrmPrincipal::packageValuesRequested, this,
            [this] { deliveries::TFrmCadastrarValoresEntregas::abrir(this); });
    connect(this, &TFrmPrincipal::paymentMethodsRequested, this,
            [this] { deliveries::TFrmCadastrarFormasRecebimento::abrir(this); });
    // The console: one at a time, destroyed when closed, a new one on the next request.
    connect(this, &TFrmPrincipal::consoleRequested, this, [this] { console::TFrmComandoBanco::abrir(this); });
    connect(this, &TFrmPrincipal::reportExplorerRequested, this, [] {
        if (Conexao)
            reports::TExplorerWindow::abrir(*Conexao);
    });
    ligarImpressao();
    // Key preview: the window sees every key pressed in any of its controls before they do.
    qApp->installEventFilter(this);
    FormCreate();
}

TFrmPrincipal::~TFrmPrincipal()
{
    deliveries::TFrmRealizarEntrega::setReceiptPrinter({});
}

void TFrmPrincipal::ligarImpressao()
{
    connect(Image5, &ui::PanelButton::clicked, this, [this] { ui::protegido([this] { Image5Click(); }); });
    connect(LBoxListaRelatorios, &QListWidget::itemClicked, this,
            [this] { ui::protegido([this] { LBoxListaRelatoriosClick(); }); });
    connect(Panel4, &ui::PanelButton::clicked, this, &TFrmPrincipal::Panel4Click);
    // Only a choice made by the user: filling the list at connect time stores nothing.
    connect(CBoxTicketComprovanteEntrega, &QComboBox::activated, this,
            [this] { ui::protegido([this] { CBoxTicketComprovanteEntregaChange(); }); });
    connect(PnlImpressaoEtiqueta, &ui::PanelButton::clicked, this,
            [this] { ui::protegido([this] { PnlImpressaoEtiquetaClick(); }); });
    connect(Image2, &ui::PanelButton::clicked, this, [this] { ui::protegido([this] { Image2Click(); }); });

    // The delivery window's receipt, once its layout is found, prints through the report module.
    deliveries::TFrmRealizarEntrega::setReceiptPrinter(
        [this](const QString &ordemTicket, const QString &ordemRegistro, const QByteArray &layout) {
            if (Conexao)
                reports::imprimirComprovante(*Conexao, ordemTicket, ordemRegistro, layout, nomeDoLayout(ordemTicket));
        });
}

QString TFrmPrincipal::nomeDoLayout(const QString &itemId) const
{
    bool ok = false;
    const int id = itemId.toInt(&ok);
    if (ok) {
        for (int i = 0; i < LBoxListaRelatorios->count(); ++i)
            if (LBoxListaRelatorios->item(i)->data(Qt::UserRole).toInt() == id)
                return LBoxListaRelatorios->item(i)->text();
        const int indice = CBoxTicketComprovanteEntrega->findData(id);
        if (indice > 0)
            return CBoxTicketComprovanteEntrega->itemText(indice);
    }
    return QStringLiteral("nº ") + itemId;
}

void TFrmPrincipal::FormCreate()
{
    Dt1->setDate(QDate::currentDate());
    Dt2->setDate(QDate::currentDate());
    PgCtrlAbas->setCurrentIndex(0);
    Micro = QSysInfo::machineHostName().left(256);
    ConectarBanco();
}

void TFrmPrincipal::ConectarBanco()
{
    try {
        Conexao = data::TConnectionSingleton::GetInstance();
        if (!Conexao->isConnected()) {
            setIndicador(CorDesconectado); // the connection has already said why
            return;
        }
        // Applications started together on a fresh database take turns on creating and provisioning it.
        data::AppLock vez(*Conexao, kVezDeConectar);
        Gerais = std::make_unique<data::TGerais>(*Conexao);
        if (!Gerais->Existe_Base(kBasePrincipal)) {
            const QString pastaBase = data::TIniReaderSingleton::GetInstance().baseFolder();
            Gerais->Cria_Banco(true, pastaBase, kBasePrincipal, QString(), Micro);
        }
        Conexao->selectDatabase(kBasePrincipal);

        data::Connection &relatorios = DMRBuilder_.UniConnection1;
        // A session opened by a report on the previous settings is closed; the next report that
        // names the connection opens it on the new ones.
        relatorios.close();
        relatorios.setProviderName(Conexao->providerName());
        relatorios.setServer(Conexao->server());
        relatorios.setUserName(Conexao->userName());
        relatorios.setPassword(Conexao->password());
        relatorios.setEncryption(Conexao->encryption());
        relatorios.setDatabase(kBasePrincipal);

        PosConexao();
        // The day's copy of the data runs beside the clerk, on a connection of its own.
        copiaDiaria().startIfDue(*Conexao);
    } catch (const std::exception &e) {
        setIndicador(CorDesconectado);
        data::notifier().plain(QStringLiteral("Erro ao conectar: ") + ui::mensagemDe(e));
    }
}

data::DailyBackup &TFrmPrincipal::copiaDiaria()
{
    auto *copia = findChild<data::DailyBackup *>(QString(), Qt::FindDirectChildrenOnly);
    return copia ? *copia : *new data::DailyBackup(this);
}

void TFrmPrincipal::PosConexao()
{
    data::TTableManager tabelas(*Conexao);
    // The report tables and folders first; the layouts that ship with the product go into the
    // folders when they are first made.
    reports::prepararPastasRelatorios(*Gerais, tabelas, *Conexao);

    setIndicador(CorConectado);

    tabelas.CreateGeneralParametersTable();
    tabelas.CreateValoresEncomendas();
    tabelas.CreateFormasPagamento();
    tabelas.CreateEntregas();

    Gerais->ExecuteQry(*Conexao, kGarantirParametros);

    PreencherTicketComprovante();
}

void TFrmPrincipal::PreencherTicketComprovante()
{
    QComboBox *lista = CBoxTicketComprovanteEntrega;
    lista->clear();
    lista->addItem(QString(), 0); // the empty entry: no layout chosen

    data::Query qry(Conexao);
    qry.setSql(kLayoutsTicket);
    for (qry.open(); !qry.isEof(); qry.next())
        lista->addItem(qry.value(QStringLiteral("item_name")).toString(), qry.value(QStringLiteral("item_id")).toInt());

    qry.setSql(kLerParametros);
    qry.open();
    const QVariant ultima = qry.value(QStringLiteral("UltimaEtiqueta"));
    mostrarUltimaEtiqueta(ultima.isNull() ? QString() : ultima.toString());
    const QVariant ticket = qry.value(QStringLiteral("Ordem_Ticket_Comprovante"));
    const int escolhido = ticket.isNull() ? 0 : ticket.toInt();
    lista->setProperty("Tag", escolhido);
    lista->setCurrentIndex(lista->findData(escolhido));
}

void TFrmPrincipal::setIndicador(const QColor &color)
{
    PnlConectarBase->setColor(color);
}

data::TGerais &TFrmPrincipal::gerais()
{
    if (!Gerais)
        throw data::DbError(QStringLiteral("Sem conexão com o banco de dados"));
    return *Gerais;
}

bool TFrmPrincipal::conectado() const
{
    return PnlConectarBase->color() == CorConectado;
}

void TFrmPrincipal::PnlConectarBaseClick()
{
    ConectarBanco();
}

bool TFrmPrincipal::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    bool tratada = false;
    if (key == Qt::Key_F3 && PgCtrlAbas->currentIndex() == 0) {
        PnlRealizarEntregaClick();
        tratada = true;
    }
    if (key == Qt::Key_R && shift.testFlag(Qt::ControlModifier)) {
        AbrirGerenciadorRelatorios();
        tratada = true;
    }
    return tratada;
}

void TFrmPrincipal::AbrirGerenciadorRelatorios()
{
    try {
        if (!Conexao)
            Conexao = data::TConnectionSingleton::GetInstance();
        Conexao->setConnected(true);
        Conexao->selectDatabase(kBasePrincipal);
        data::TTableManager(*Conexao).CreateReportBuildTable();
        reports::TReportBuilderSetting(*Conexao).InitDB();
        emit reportExplorerRequested();
    } catch (const std::exception &e) {
        data::notifier().plain(ui::mensagemDe(e));
    }
}

void TFrmPrincipal::PnlRealizarEntregaClick()
{
    emit deliveryWindowRequested(0);
}

void TFrmPrincipal::Panel3Click()
{
    emit packageValuesRequested();
}

void TFrmPrincipal::Panel2Click()
{
    emit paymentMethodsRequested();
}

void TFrmPrincipal::Button1Click()
{
    emit consoleRequested();
}

// ---- reports -----------------------------------------------------------------------------------

void TFrmPrincipal::Image5Click()
{
    LBoxListaRelatorios->clear();
    data::Query qry(&conectada());
    qry.setSql(kRelatorios);
    qry.open();
    if (qry.isEof()) {
        data::notifier().plain(QStringLiteral("Relatório(s) não encontrados!"));
        raise();
        activateWindow();
        return;
    }
    PnlImpressao->show();
    PnlImpressao->move(0, 0);
    PnlImpressao->raise();
    for (; !qry.isEof(); qry.next()) {
        auto *item = new QListWidgetItem(qry.value(QStringLiteral("item_name")).toString());
        item->setData(Qt::UserRole, qry.value(QStringLiteral("item_id")).toInt());
        LBoxListaRelatorios->addItem(item);
        QCoreApplication::processEvents();
    }
}

void TFrmPrincipal::LBoxListaRelatoriosClick()
{
    QListWidgetItem *item = LBoxListaRelatorios->currentItem();
    if (!item)
        return;
    Impressao(QString::number(item->data(Qt::UserRole).toInt()));
    PnlImpressao->hide();
}

void TFrmPrincipal::Panel4Click()
{
    PnlImpressao->hide();
}

void TFrmPrincipal::Impressao(const QString &Ordem_Ticket)
{
    reports::imprimirRelatorio(conectada(), Ordem_Ticket, nomeDoLayout(Ordem_Ticket));
}

void TFrmPrincipal::CBoxTicketComprovanteEntregaChange()
{
    QComboBox *lista = CBoxTicketComprovanteEntrega;
    const int escolhido = lista->currentText().isEmpty() ? -1 : lista->currentData().toInt();
    lista->setProperty("Tag", escolhido);
    gerais().ExecuteQry(conectada(), kGravarTicket + QString::number(escolhido));
}

// ---- labels ------------------------------------------------------------------------------------

void TFrmPrincipal::PnlImpressaoEtiquetaClick()
{
    if (EdtUltimaEtiqueta->text().isEmpty() || EdtGerar->text().isEmpty()) {
        data::notifier().plain(QStringLiteral("Campos não preenchidos!"));
        return;
    }
    Imprimir_Etiqueta();
}

void TFrmPrincipal::Imprimir_Etiqueta()
{
    // The range is taken from the stored counter at print time, so another station printing at
    // the same moment gets the numbers after it. A counter the clerk typed and did not store with
    // "Gravar" is the starting point instead, as it always was.
    const QString digitado =
        EdtUltimaEtiqueta->text() == etiquetaMostrada_ ? QString() : EdtUltimaEtiqueta->text();
    const reports::FaixaEtiquetas faixa = reports::imprimirFolhaEtiquetas(conectada(), digitado, EdtGerar->text());
    mostrarUltimaEtiqueta(QString::number(faixa.contador()));
}

void TFrmPrincipal::mostrarUltimaEtiqueta(const QString &texto)
{
    etiquetaMostrada_ = texto;
    EdtUltimaEtiqueta->setText(texto);
}

void TFrmPrincipal::Image2Click()
{
    if (EdtUltimaEtiqueta->text().isEmpty())
        return;
    if (gerais().ExecuteQry(conectada(), kGravarUltimaEtiqueta + EdtUltimaEtiqueta->text())) {
        etiquetaMostrada_ = EdtUltimaEtiqueta->text(); // stored: the counter as it is now
        data::notifier().plain(QStringLiteral("Alterado com sucesso!"));
    }
}

bool TFrmPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        auto *tecla = static_cast<QKeyEvent *>(event);
        if (FormKeyDown(tecla->key(), tecla->modifiers()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmPrincipal::closeEvent(QCloseEvent *event)
{
    event->accept();
    QApplication::quit();
}

} // namespace vantiro::app
