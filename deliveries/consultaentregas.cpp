#include "deliveries/consultaentregas.h"
#include "ui/colunas.h"
#include "ui/teclado.h"

#include "data/connection.h"
#include "data/connectionsingleton.h"
#include "data/dberror.h"
#include "data/gerais.h"
#include "data/notifier.h"
#include "data/query.h"
#include "data/resultmodel.h"
#include "data/sqltext.h"
#include "ui/forms.h"
#include "ui/panelbutton.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

namespace vantiro::deliveries {

using ui::PanelButton;
using ui::botao;
using ui::criar;
using ui::kTahoma;
using ui::maiusculas;
using ui::painel;
using ui::tahoma;

namespace {

const QString kListagem = QStringLiteral(
    "Select EL.Ordem, EL.Data,EL.Cliente,EL.Fone,  IsNull(FP.Descricao,'Receber na Rota') Recebimento,  "
    "EL.Data_Hora_Recebimento Data_Recebimento  From Vantiro EL  Left Join Vantiro_FormasPagamento FP    On "
    "EL.Ordem_FormaPagamento = FP.Ordem  Where 1=1 ");
const QString kContagem = QStringLiteral(
    "Select Count(*) Total  From Vantiro EL  Left Join Vantiro_FormasPagamento FP    On "
    "EL.Ordem_FormaPagamento = FP.Ordem  Where 1=1 ");
const QString kCondicaoEtiqueta = QStringLiteral(
    " and Exists(  Select Top 1 E.Ordem  From QN_Principal..Vantiro_Etiquetas E  Where EL.Ordem = E.Ordem_Vantiro  "
    "and E.Etiqueta = ");
const QString kCondicaoCliente = QStringLiteral(" and Upper(EL.Cliente) Like '%' + @Cliente + '%'");
const QString kCondicaoReceber = QStringLiteral(" and FP.Descricao is null ");
const QString kOrdem = QStringLiteral(" Order by EL.Data Desc");
const QString kDataDmy = QStringLiteral(" Set DateFormat dmy");
const QString kReceberNaRota = QStringLiteral("Receber na Rota");
const QString kSelecioneForma = QStringLiteral("Selecione a forma de recebimento !");

const QColor kBranco(Qt::white);
const QColor kFundo(64, 128, 128);
const QColor kBotao(0, 128, 192);

// The grids show dates and money the Brazilian way, and the titles the tab gives its columns.
class TextoBrasileiro : public QIdentityProxyModel {
public:
    TextoBrasileiro(QHash<QString, QString> titulos, QObject *parent)
        : QIdentityProxyModel(parent), titulos_(std::move(titulos))
    {
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant v = QIdentityProxyModel::data(index, role);
        if (role != Qt::DisplayRole || v.isNull())
            return v;
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        if (ehDinheiro(index.column()))
            return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v.toDouble(), 'f', 2);
        return v;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        QVariant v = QIdentityProxyModel::headerData(section, orientation, role);
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return titulos_.value(v.toString(), v.toString());
        return v;
    }

private:
    bool ehDinheiro(int column) const
    {
        const auto *fonte = static_cast<const data::ResultModel *>(sourceModel());
        if (column < 0 || column >= fonte->fields().size())
            return false;
        return fonte->fields().at(column).category() == data::FieldInfo::Category::Money;
    }

    QHash<QString, QString> titulos_;
};


QLabel *rotulo(QWidget *parent, const QString &name, const QString &caption)
{
    auto *l = ui::rotulo(parent, name, caption, tahoma(11, true), kBranco);
    l->adjustSize();
    return l;
}

QTableView *grade(QWidget *parent, const QString &name)
{
    auto *g = criar<QTableView>(parent, name);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    return g;
}

// What no handler of the tab catches goes to the application's error report: the message alone.
void relatarErro(const std::exception &e)
{
    data::notifier().error(ui::mensagemDe(e));
}

} // namespace

const QString kSqlFormasRecebimento = QStringLiteral("Select Ordem, Descricao from Vantiro_FormasPagamento  Where Inativo = 0");

QString literalData(const QDate &date)
{
    return data::quotedLiteral(date.toString(QStringLiteral("dd/MM/yyyy")));
}

SqlConsulta sqlListagem(const FiltrosConsulta &filtros)
{
    SqlConsulta r;
    r.sql = kListagem;
    if (!filtros.etiqueta.trimmed().isEmpty()) {
        r.sql += kCondicaoEtiqueta + data::quotedLiteral(filtros.etiqueta) + QStringLiteral(")");
    } else {
        r.sql += QStringLiteral(" and Data >= ") + literalData(filtros.inicio) + QStringLiteral(" and Data < ")
                 + literalData(filtros.fim.addDays(1));
        if (!filtros.cliente.trimmed().isEmpty()) {
            r.sql += kCondicaoCliente;
            r.usaCliente = true;
        }
        if (filtros.somenteReceber)
            r.sql += kCondicaoReceber;
    }
    r.sql += kOrdem;
    return r;
}

SqlConsulta sqlContagem(const FiltrosConsulta &filtros)
{
    SqlConsulta r = sqlListagem(filtros);
    r.sql = kContagem + r.sql.mid(kListagem.size(), r.sql.size() - kListagem.size() - kOrdem.size());
    return r;
}

QString sqlEtiquetas(qlonglong ordem)
{
    return QStringLiteral(" Select  E.Etiqueta,  E.Valor,  V.Descricao Embalagem   From QN_Principal..Vantiro_Etiquetas E  "
                          "Inner Join QN_Principal..Vantiro_ValoresEncomendas V  On V.Ordem = E.Ordem_TipoEncomendas  "
                          "Where E.Ordem_Vantiro = ")
           + QString::number(ordem);
}

QString sqlReceber(int forma, qlonglong ordem)
{
    return QStringLiteral(" Update QN_Principal..Vantiro  Set Data_Hora_Recebimento = GetDate(),   Ordem_FormaPagamento = ")
           + QString::number(forma) + QStringLiteral(" Where Ordem = ") + QString::number(ordem);
}

TConsultaEntregas::TConsultaEntregas(std::function<data::TGerais *()> gerais, QWidget *parent)
    : QWidget(parent), gerais_(std::move(gerais)), UniQuery1(std::make_unique<data::Query>()),
      UniQryEtiquetas(std::make_unique<data::Query>())
{
    setObjectName(QStringLiteral("ConsultaEntregas"));
    montar();
}

TConsultaEntregas::~TConsultaEntregas()
{
    // The models read through the queries: let go of them first.
    modelEntregas_->clear();
    modelEtiquetas_->clear();
}

void TConsultaEntregas::montar()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel14 = painel(this, QStringLiteral("Panel14"), kFundo);
    layout->addWidget(Panel14);

    auto *coluna = new QVBoxLayout(Panel14);
    coluna->setContentsMargins(6, 0, 6, 6);
    coluna->setSpacing(4);

    // Filters, along the top.
    auto *filtros = new QWidget(Panel14);
    filtros->setFixedHeight(56);
    coluna->addWidget(filtros);
    Label7 = rotulo(filtros, QStringLiteral("Label7"), QStringLiteral("Por Etiqueta"));
    Label7->move(2, 8);
    EdtPesqEtiqueta = criar<QLineEdit>(filtros, QStringLiteral("EdtPesqEtiqueta"));
    EdtPesqEtiqueta->setGeometry(2, 24, 120, 23);
    Label2 = rotulo(filtros, QStringLiteral("Label2"), QStringLiteral("Data Inicial"));
    Label2->move(134, 8);
    Dt1 = criar<QDateEdit>(filtros, QStringLiteral("Dt1"));
    Dt1->setGeometry(134, 24, 110, 23);
    Label5 = rotulo(filtros, QStringLiteral("Label5"), QStringLiteral("Data Final"));
    Label5->move(256, 8);
    Dt2 = criar<QDateEdit>(filtros, QStringLiteral("Dt2"));
    Dt2->setGeometry(256, 24, 110, 23);
    for (QDateEdit *d : {Dt1, Dt2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setDate(QDate::currentDate());
    }
    Label8 = rotulo(filtros, QStringLiteral("Label8"), QStringLiteral("Por Cliente"));
    Label8->move(378, 8);
    EdtPesqCliente = criar<QLineEdit>(filtros, QStringLiteral("EdtPesqCliente"));
    EdtPesqCliente->setGeometry(378, 24, 250, 23);
    maiusculas(EdtPesqCliente);
    CkBoxReceberNaEntrega = criar<QCheckBox>(filtros, QStringLiteral("CkBoxReceberNaEntrega"));
    CkBoxReceberNaEntrega->setGeometry(642, 27, 16, 16);
    Label9 = botao(filtros, QStringLiteral("Label9"), kReceberNaRota);
    Label9->setBevel(PanelButton::Bevel::None);
    Label9->setCursor(Qt::ArrowCursor);
    Label9->setCaptionFont(kTahoma, 11, true, kBranco);
    Label9->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label9->setGeometry(662, 25, 110, 20);
    ImgListarEntregas = botao(filtros, QStringLiteral("ImgListarEntregas"), QString());
    ImgListarEntregas->setBevel(PanelButton::Bevel::None);
    ImgListarEntregas->setGeometry(800, 10, 40, 40);
    ImgListarEntregas->setToolTip(QStringLiteral("Listar"));

    // The delivery list with its count and the receive panel, over the package grid.
    Splitter1 = criar<QSplitter>(Panel14, QStringLiteral("Splitter1"));
    Splitter1->setOrientation(Qt::Vertical);
    coluna->addWidget(Splitter1, 1);

    auto *areaLista = new QWidget(Splitter1);
    auto *linhaLista = new QHBoxLayout(areaLista);
    linhaLista->setContentsMargins(0, 0, 0, 0);
    auto *colunaLista = new QVBoxLayout;
    linhaLista->addLayout(colunaLista, 1);
    DBGrid1 = grade(areaLista, QStringLiteral("DBGrid1"));
    colunaLista->addWidget(DBGrid1, 1);
    auto *contagem = new QHBoxLayout;
    Label6 = rotulo(areaLista, QStringLiteral("Label6"), QStringLiteral("Total"));
    LblTotalReg = rotulo(areaLista, QStringLiteral("LblTotalReg"), QStringLiteral("0"));
    LblTotalReg->setMinimumWidth(60);
    PnlReceber = botao(areaLista, QStringLiteral("PnlReceber"), QStringLiteral("Receber"));
    PnlAbrirEntrega = botao(areaLista, QStringLiteral("PnlAbrirEntrega"), QStringLiteral("Abrir Entrega"));
    for (PanelButton *b : {PnlReceber, PnlAbrirEntrega}) {
        b->setFixedSize(90, 24);
        b->setColor(kBotao);
        b->setCaptionFont(kTahoma, 11, true, kBranco);
        b->hide();
    }
    contagem->addWidget(Label6);
    contagem->addWidget(LblTotalReg);
    contagem->addSpacing(12);
    contagem->addWidget(PnlReceber);
    contagem->addWidget(PnlAbrirEntrega);
    contagem->addStretch(1);
    colunaLista->addLayout(contagem);

    PnlRecebimento = painel(areaLista, QStringLiteral("PnlRecebimento"), kFundo);
    PnlRecebimento->setFixedWidth(210);
    PnlRecebimento->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *recebimento = new QVBoxLayout(PnlRecebimento);
    recebimento->setContentsMargins(6, 6, 6, 6);
    Label1 = rotulo(PnlRecebimento, QStringLiteral("Label1"), QStringLiteral("Forma Recebida"));
    recebimento->addWidget(Label1);
    LBoxFormaRecebimento = criar<QListWidget>(PnlRecebimento, QStringLiteral("LBoxFormaRecebimento"));
    LBoxFormaRecebimento->setProperty("Tag", -1);
    LBoxFormaRecebimento->setStyleSheet(QStringLiteral("QListWidget::item { height: 23px; }"));
    ui::primeiroItemNaSeta(LBoxFormaRecebimento);
    recebimento->addWidget(LBoxFormaRecebimento, 1);
    auto *botoes = new QHBoxLayout;
    Panel7 = botao(PnlRecebimento, QStringLiteral("Panel7"), QStringLiteral("Confirmar"));
    Panel8 = botao(PnlRecebimento, QStringLiteral("Panel8"), QStringLiteral("Cancelar"));
    for (PanelButton *b : {Panel7, Panel8}) {
        b->setFixedHeight(28);
        b->setColor(kBotao);
        b->setCaptionFont(kTahoma, 11, true, kBranco);
        botoes->addWidget(b);
    }
    recebimento->addLayout(botoes);
    linhaLista->addWidget(PnlRecebimento);
    PnlRecebimento->hide();

    DBGridEtiquetas = grade(Splitter1, QStringLiteral("DBGridEtiquetas"));
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 1);

    // The grids and their models.
    modelEntregas_ = new data::ResultModel(this);
    modelEtiquetas_ = new data::ResultModel(this);
    auto *textoEntregas = new TextoBrasileiro(
        {{QStringLiteral("Ordem"), QStringLiteral("Registro")},
         {QStringLiteral("Data"), QStringLiteral("Data Saída")},
         {QStringLiteral("Recebimento"), QStringLiteral("Forma de Recebimento")},
         {QStringLiteral("Data_Recebimento"), QStringLiteral("Data Recebimento")}},
        this);
    textoEntregas->setSourceModel(modelEntregas_);
    DBGrid1->setModel(textoEntregas);
    auto *textoEtiquetas = new TextoBrasileiro({}, this);
    textoEtiquetas->setSourceModel(modelEtiquetas_);
    DBGridEtiquetas->setModel(textoEtiquetas);
    connect(textoEntregas, &QAbstractItemModel::modelReset, this, [this] {
        if (modelEntregas_->columnCount() < 6)
            return;
        DBGrid1->setColumnWidth(0, 70);
        DBGrid1->setColumnWidth(1, 130);
        DBGrid1->setColumnWidth(2, 200);
        DBGrid1->setColumnWidth(3, 100);
        DBGrid1->setColumnWidth(4, 150);
        DBGrid1->setColumnWidth(5, 110);
    });
    ui::acompanharColunas(DBGrid1);
    ui::acompanharColunas(DBGridEtiquetas);

    // A listing that cannot be read to its end is not shown, nor its total, as if it were complete.
    connect(modelEntregas_, &data::ResultModel::fetchFailed, this, [this](const QString &mensagem) {
        fecharEntregas();
        fecharEtiquetas();
        data::notifier().error(mensagem);
    });
    connect(modelEtiquetas_, &data::ResultModel::fetchFailed, this, [this](const QString &mensagem) {
        fecharEtiquetas();
        data::notifier().error(mensagem);
    });

    // Events.
    connect(ImgListarEntregas, &PanelButton::clicked, this, &TConsultaEntregas::ImgListarEntregasClick);
    connect(Label9, &PanelButton::clicked, this, &TConsultaEntregas::Label9Click);
    connect(Dt1, &QDateEdit::dateChanged, this, &TConsultaEntregas::FiltroAlterado);
    connect(Dt2, &QDateEdit::dateChanged, this, &TConsultaEntregas::FiltroAlterado);
    connect(EdtPesqCliente, &QLineEdit::textChanged, this, &TConsultaEntregas::FiltroAlterado);
    // Ticking or unticking, by hand or by the choice of a payment method.
    connect(CkBoxReceberNaEntrega, &QCheckBox::toggled, this, &TConsultaEntregas::FiltroAlterado);
    connect(DBGrid1, &QTableView::clicked, this, &TConsultaEntregas::DBGrid1CellClick);
    connect(PnlAbrirEntrega, &PanelButton::clicked, this, &TConsultaEntregas::PnlAbrirEntregaClick);
    connect(PnlReceber, &PanelButton::clicked, this, &TConsultaEntregas::PnlReceberClick);
    // A choice by mouse or keyboard; filling the list is not a choice.
    connect(LBoxFormaRecebimento, &QListWidget::itemSelectionChanged, this, [this] {
        if (!preenchendoFormas_)
            LBoxFormaRecebimentoClick();
    });
    connect(Panel7, &PanelButton::clicked, this, &TConsultaEntregas::Panel7Click);
    connect(Panel8, &PanelButton::clicked, this, &TConsultaEntregas::Panel8Click);
    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
    EdtPesqEtiqueta->installEventFilter(this);
    EdtPesqCliente->installEventFilter(this);
}

bool TConsultaEntregas::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && watched == DBGrid1) {
        DBGrid1KeyUp();
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == DBGrid1->viewport()) {
        DBGrid1DblClick();
    } else if (event->type() == QEvent::KeyPress && (watched == EdtPesqEtiqueta || watched == EdtPesqCliente)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == EdtPesqEtiqueta)
            EdtPesqEtiquetaKeyDown(key);
        else
            EdtPesqClienteKeyDown(key);
    }
    return QWidget::eventFilter(watched, event);
}

data::TGerais &TConsultaEntregas::gerais()
{
    if (data::TGerais *g = gerais_ ? gerais_() : nullptr)
        return *g;
    if (!data::Conexao)
        throw data::DbError(QStringLiteral("Sem conexão com o banco de dados."));
    if (!geraisReserva_ || &geraisReserva_->connection() != data::Conexao)
        geraisReserva_ = std::make_unique<data::TGerais>(*data::Conexao);
    return *geraisReserva_;
}

FiltrosConsulta TConsultaEntregas::filtros() const
{
    return {EdtPesqEtiqueta->text(), Dt1->date(), Dt2->date(), EdtPesqCliente->text(),
            CkBoxReceberNaEntrega->isChecked()};
}

qlonglong TConsultaEntregas::ordemAtual() const
{
    if (modelEntregas_->rowCount() == 0)
        return -1;
    const int linha = qMax(0, DBGrid1->currentIndex().row());
    return modelEntregas_->value(linha, QStringLiteral("Ordem")).toLongLong();
}

data::Connection *TConsultaEntregas::conexaoLista()
{
    if (!data::Conexao || !data::Conexao->isConnected())
        throw data::DbError(QStringLiteral("Sem conexão com o banco de dados."));
    const QString de = data::Conexao->connectionString();
    if (!conexaoLista_ || !conexaoLista_->isConnected() || conexaoListaDe_ != de) {
        modelEntregas_->clear();
        UniQuery1->setConnection(nullptr);
        conexaoLista_ = std::make_unique<data::Connection>();
        conexaoLista_->copySettingsFrom(*data::Conexao);
        conexaoLista_->setDatabase(QString());
        conexaoLista_->open();
        conexaoListaDe_ = de;
    }
    conexaoLista_->selectDatabase(data::Conexao->currentDatabase());
    return conexaoLista_.get();
}

void TConsultaEntregas::fecharEntregas()
{
    modelEntregas_->clear();
    UniQuery1->close();
    total_ = 0;
    LblTotalReg->setText(QStringLiteral("0"));
}

void TConsultaEntregas::fecharEtiquetas()
{
    modelEtiquetas_->clear();
    UniQryEtiquetas->close();
}

void TConsultaEntregas::ImgListarEntregasClick()
{
    if (PnlRecebimento->isVisible())
        return; // the list stays fixed while a payment is being recorded
    Listar();
}

void TConsultaEntregas::Listar()
{
    PnlReceber->hide();
    fecharEtiquetas();
    fecharEntregas();
    try {
        const FiltrosConsulta f = filtros();
        const SqlConsulta consulta = sqlListagem(f);
        const SqlConsulta contagem = sqlContagem(f);
        UniQuery1->setConnection(conexaoLista());
        // The date literals are written day first.
        UniQuery1->clearBindings();
        UniQuery1->setSql(kDataDmy);
        UniQuery1->execSql();
        if (contagem.usaCliente)
            UniQuery1->bindValue(QStringLiteral("Cliente"), EdtPesqCliente->text());
        // The server counts the rows; the grid reads only those it shows.
        UniQuery1->setSql(contagem.sql);
        UniQuery1->open();
        const qlonglong total = UniQuery1->isEof() ? 0 : UniQuery1->value(0).toLongLong();
        UniQuery1->setSql(consulta.sql);
        UniQuery1->open();
        modelEntregas_->setQuery(UniQuery1.get());
        total_ = total;
    } catch (const std::exception &e) {
        fecharEntregas();
        relatarErro(e);
        return;
    }
    LblTotalReg->setText(QString::number(total_));
    if (modelEntregas_->rowCount() > 0) {
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, 0));
        Carregar_Etiquetas();
    }
}

void TConsultaEntregas::Carregar_Etiquetas()
{
    if (modelEntregas_->rowCount() == 0)
        return;
    const qlonglong ordem = ordemAtual();
    fecharEtiquetas();
    try {
        UniQryEtiquetas->setConnection(data::Conexao);
        UniQryEtiquetas->setSql(sqlEtiquetas(ordem));
        UniQryEtiquetas->open();
        modelEtiquetas_->setQuery(UniQryEtiquetas.get());
        while (modelEtiquetas_->canFetchMore())
            modelEtiquetas_->fetchMore();
    } catch (const std::exception &e) {
        fecharEtiquetas();
        relatarErro(e);
    }
}

void TConsultaEntregas::PegarLinha()
{
    PnlReceber->hide();
    if (modelEntregas_->rowCount() == 0)
        return;
    const int linha = qMax(0, DBGrid1->currentIndex().row());
    if (modelEntregas_->value(linha, QStringLiteral("Recebimento")).toString() == kReceberNaRota)
        PnlReceber->show();
    Carregar_Etiquetas();
}

void TConsultaEntregas::DBGrid1CellClick()
{
    PegarLinha();
}

void TConsultaEntregas::DBGrid1KeyUp()
{
    PegarLinha();
}

void TConsultaEntregas::DBGrid1DblClick()
{
    PnlAbrirEntregaClick();
}

void TConsultaEntregas::PnlAbrirEntregaClick()
{
    if (modelEntregas_->rowCount() == 0)
        return;
    emit abrirEntrega(int(ordemAtual()));
}

void TConsultaEntregas::FiltroAlterado()
{
    EdtPesqEtiqueta->clear();
}

void TConsultaEntregas::Label9Click()
{
    CkBoxReceberNaEntrega->toggle();
}

void TConsultaEntregas::EdtPesqEtiquetaKeyDown(int key)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !EdtPesqEtiqueta->text().trimmed().isEmpty())
        ImgListarEntregasClick();
}

void TConsultaEntregas::EdtPesqClienteKeyDown(int key)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !EdtPesqCliente->text().trimmed().isEmpty())
        ImgListarEntregasClick();
}

void TConsultaEntregas::PnlReceberClick()
{
    PnlReceber->hide();
    PnlRecebimento->show();
    LBoxFormaRecebimento->setProperty("Tag", -1);
    preenchendoFormas_ = true;
    LBoxFormaRecebimento->clear();
    try {
        data::Query qry(data::Conexao);
        qry.setSql(kSqlFormasRecebimento);
        for (qry.open(); !qry.isEof(); qry.next()) {
            auto *item = new QListWidgetItem(qry.value(QStringLiteral("Descricao")).toString(), LBoxFormaRecebimento);
            item->setData(Qt::UserRole, qry.value(QStringLiteral("Ordem")).toInt());
        }
    } catch (const std::exception &e) {
        relatarErro(e);
    }
    LBoxFormaRecebimento->setCurrentRow(-1);
    LBoxFormaRecebimento->clearSelection();
    preenchendoFormas_ = false;
    DBGrid1->setEnabled(false);
}

void TConsultaEntregas::LBoxFormaRecebimentoClick()
{
    const QList<QListWidgetItem *> escolhidos = LBoxFormaRecebimento->selectedItems();
    QListWidgetItem *item = escolhidos.isEmpty() ? nullptr : escolhidos.first();
    if (!item) {
        LBoxFormaRecebimento->setProperty("Tag", -1);
        return;
    }
    CkBoxReceberNaEntrega->setChecked(false);
    LBoxFormaRecebimento->setProperty("Tag", item->data(Qt::UserRole).toInt());
}

void TConsultaEntregas::Panel7Click()
{
    const int forma = LBoxFormaRecebimento->property("Tag").toInt();
    if (forma == -1) {
        data::notifier().plain(kSelecioneForma);
        LBoxFormaRecebimento->setFocus();
        return;
    }
    const qlonglong ordem = ordemAtual();
    try {
        gerais().ExecuteQry(*data::Conexao, sqlReceber(forma, ordem));
    } catch (const std::exception &e) {
        relatarErro(e); // ExecuteQry has shown its own "Erro: " box; the panel stays open
        return;
    }
    PnlRecebimento->hide();
    DBGrid1->setEnabled(true);
    Listar();
}

void TConsultaEntregas::Panel8Click()
{
    PnlRecebimento->hide();
    DBGrid1->setEnabled(true);
}

} // namespace vantiro::deliveries
