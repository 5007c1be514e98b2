#include "deliveries/frmcadastro.h"
#include "ui/colunas.h"
#include "ui/forms.h"

#include "data/connectionsingleton.h"
#include "data/dberror.h"
#include "data/gerais.h"
#include "data/notifier.h"
#include "data/resultmodel.h"
#include "data/sqltext.h"
#include "data/valuetext.h"
#include "ui/dialogservice.h"
#include "ui/panelbutton.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>
#include <QToolButton>

namespace vantiro::deliveries {

QPointer<TFrmCadastrarValoresEntregas> FrmCadastrarValoresEntregas;
QPointer<TFrmCadastrarFormasRecebimento> FrmCadastrarFormasRecebimento;

// ---- the two descriptions ------------------------------------------------------------------------

const TDescricaoCadastro &TDescricaoCadastro::valoresEntregas()
{
    static const TDescricaoCadastro d = [] {
        TDescricaoCadastro r;
        r.caption = QStringLiteral("Cadastrar Valores das Entregas");
        r.objectName = QStringLiteral("FrmCadastrarValoresEntregas");
        r.botoesTitulo = Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint;
        r.tabela = QStringLiteral("Vantiro_ValoresEncomendas");
        r.sqlLista = QStringLiteral("Select * From Vantiro_ValoresEncomendas ");
        r.colunas = {{QStringLiteral("Descricao"), QStringLiteral("Descrição"), 280},
                     {QStringLiteral("Valor"), QStringLiteral("Valor"), 120}};
        r.temValor = true;
        r.larguraJanela = 444;
        r.tabelaDuplicado = QStringLiteral(" Vantiro_ValoresEncomendas");
        r.campoDuplicado = QStringLiteral(" Ordem");
        r.sqlAlterar = QStringLiteral("Update Vantiro_ValoresEncomendas  Set Descricao = ");
        r.sqlIncluir = QStringLiteral(" Insert into Vantiro_ValoresEncomendas(Descricao,Valor)  Values(");
        r.tabelaUso = QStringLiteral("Vantiro_Etiquetas");
        r.campoUso = QStringLiteral("Ordem");
        r.condicaoUso = QStringLiteral("Ordem_TipoEncomendas = ");
        r.sqlInativar = QStringLiteral(" Update Vantiro_ValoresEncomendas set Inativo = 1  Where Ordem = ");
        r.sqlAtivar = QStringLiteral(" Update Vantiro_ValoresEncomendas set Inativo = 0  Where Ordem = ");
        return r;
    }();
    return d;
}

const TDescricaoCadastro &TDescricaoCadastro::formasRecebimento()
{
    static const TDescricaoCadastro d = [] {
        TDescricaoCadastro r;
        r.caption = QStringLiteral("Cadastrar Formas de Recebimento");
        r.objectName = QStringLiteral("FrmCadastrarFormasRecebimento");
        r.botoesTitulo = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
        r.tabela = QStringLiteral("Vantiro_FormasPagamento");
        r.sqlLista = QStringLiteral("Select * From Vantiro_FormasPagamento ");
        r.colunas = {{QStringLiteral("Descricao"), QStringLiteral("Descrição"), 400}};
        r.temValor = false;
        r.larguraJanela = 444;
        r.tabelaDuplicado = QStringLiteral(" Vantiro_FormasPagamento");
        r.campoDuplicado = QStringLiteral(" Ordem");
        r.sqlAlterar = QStringLiteral("Update Vantiro_FormasPagamento  Set Descricao = ");
        r.sqlIncluir = QStringLiteral(" Insert into Vantiro_FormasPagamento(Descricao)  Values(");
        r.tabelaUso = QStringLiteral("Vantiro");
        r.campoUso = QStringLiteral("Ordem");
        r.condicaoUso = QStringLiteral("Ordem_FormaPagamento = ");
        r.sqlInativar = QStringLiteral(" Update Vantiro_FormasPagamento set Inativo = 1  Where Ordem = ");
        r.sqlAtivar = QStringLiteral(" Update Vantiro_FormasPagamento set Inativo = 0 Where Ordem = ");
        return r;
    }();
    return d;
}

// ---- statements ----------------------------------------------------------------------------------

namespace sql_cadastro {

using data::quotedLiteral;

QString condicaoDuplicado(const QString &descricao, int chave)
{
    QString condicao = QStringLiteral("Descricao =") + quotedLiteral(descricao);
    if (chave != 0)
        condicao += QStringLiteral(" and Ordem <> ") + QString::number(chave);
    return condicao;
}

QString gravar(const TDescricaoCadastro &d, const QString &descricao, const QString &valor, int chave)
{
    if (chave != 0) {
        QString sql = d.sqlAlterar + quotedLiteral(descricao);
        if (d.temValor)
            sql += QStringLiteral(",") + QStringLiteral(" Valor = ") + quotedLiteral(valor);
        return sql + QStringLiteral(" where Ordem = ") + QString::number(chave);
    }
    QString sql = d.sqlIncluir + quotedLiteral(descricao);
    if (d.temValor)
        sql += QStringLiteral(",") + quotedLiteral(valor);
    return sql + QStringLiteral(")");
}

QString condicaoUso(const TDescricaoCadastro &d, int chave)
{
    return d.condicaoUso + QString::number(chave);
}

QString excluir(const TDescricaoCadastro &d, int chave)
{
    return QStringLiteral("Delete From ") + d.tabela + QStringLiteral(" Where Ordem = ") + QString::number(chave);
}

QString inativar(const TDescricaoCadastro &d, int chave)
{
    return d.sqlInativar + QString::number(chave);
}

QString ativar(const TDescricaoCadastro &d, int chave)
{
    return d.sqlAtivar + QString::number(chave);
}

bool caractereDeValor(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',');
}

} // namespace sql_cadastro

// ---- the grid's model ----------------------------------------------------------------------------

TModeloRegistros::TModeloRegistros(const TDescricaoCadastro &descricao, QObject *parent)
    : QIdentityProxyModel(parent), descricao_(descricao)
{
}

int TModeloRegistros::coluna(const QString &campo) const
{
    auto *fonte = qobject_cast<data::ResultModel *>(sourceModel());
    if (!fonte)
        return -1;
    const data::FieldList &campos = fonte->fields();
    for (int i = 0; i < int(campos.size()); ++i)
        if (campos[i].name.compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TModeloRegistros::inativo(int row) const
{
    const int c = coluna(QStringLiteral("Inativo"));
    if (c < 0 || row < 0 || row >= rowCount())
        return false;
    return index(row, c).data(Qt::EditRole).toBool();
}

QVariant TModeloRegistros::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::ForegroundRole)
        return QBrush(inativo(index.row()) ? CorInativo : CorAtivo);
    if (role == Qt::DisplayRole && index.column() == coluna(QStringLiteral("Valor"))) {
        const QVariant v = QIdentityProxyModel::data(index, Qt::EditRole);
        return v.isNull() ? QVariant(QString()) : QVariant(data::formatMoney(v.toDouble(), data::MoneyPattern::WithZero));
    }
    return QIdentityProxyModel::data(index, role);
}

QVariant TModeloRegistros::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const QString campo = QIdentityProxyModel::headerData(section, orientation, role).toString();
        for (const auto &c : descricao_.colunas)
            if (c.campo.compare(campo, Qt::CaseInsensitive) == 0)
                return c.titulo;
        return campo;
    }
    if (orientation == Qt::Horizontal && role == Qt::FontRole) {
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(11);
        f.setBold(true);
        return f;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

// ---- the edits' character rules -------------------------------------------------------------------

QValidator::State TValidadorCadastro::validate(QString &input, int &pos) const
{
    input = input.toUpper();
    if (soValor_) {
        QString filtrado;
        int novaPos = pos;
        for (int i = 0; i < input.size(); ++i) {
            if (sql_cadastro::caractereDeValor(input[i]))
                filtrado += input[i];
            else if (i < pos)
                --novaPos;
        }
        input = filtrado;
        pos = novaPos;
    }
    return Acceptable;
}

// ---- pictures of the image buttons -----------------------------------------------------------------

namespace {

enum class Figura { Gravar, Editar, Inativar, Ativar, Excluir, Limpar };

QPixmap desenhar(Figura figura, int lado)
{
    QPixmap pm(lado, lado);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = lado / 32.0;
    p.scale(s, s);
    switch (figura) {
    case Figura::Gravar: // a diskette
        p.setPen(QPen(QColor(20, 60, 120), 1.5));
        p.setBrush(QColor(40, 100, 190));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 5, 14, 9));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(9, 19, 14, 8));
        break;
    case Figura::Editar: { // a pencil
        p.translate(16, 16);
        p.rotate(45);
        p.setPen(QPen(QColor(90, 60, 20), 1.2));
        p.setBrush(QColor(240, 190, 40));
        p.drawRect(QRectF(-4, -13, 8, 20));
        QPainterPath ponta;
        ponta.moveTo(-4, 7);
        ponta.lineTo(4, 7);
        ponta.lineTo(0, 14);
        ponta.closeSubpath();
        p.setBrush(QColor(250, 225, 180));
        p.drawPath(ponta);
        p.setBrush(QColor(230, 120, 130));
        p.drawRect(QRectF(-4, -16, 8, 3));
        break;
    }
    case Figura::Inativar: // a red "no" sign
        p.setPen(QPen(QColor(200, 30, 30), 3.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(16, 16), 11, 11);
        p.drawLine(QPointF(8.5, 23.5), QPointF(23.5, 8.5));
        break;
    case Figura::Ativar: // a green tick in a circle
        p.setPen(QPen(QColor(20, 140, 40), 2));
        p.setBrush(QColor(60, 180, 80));
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(10, 16.5), QPointF(14.5, 21), QPointF(22.5, 11)}));
        break;
    case Figura::Excluir: // a bin
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(QRectF(9, 10, 14, 18));
        p.drawRect(QRectF(6, 6, 20, 4));
        p.drawRect(QRectF(13, 3, 6, 3));
        p.drawLine(QPointF(13, 13), QPointF(13, 25));
        p.drawLine(QPointF(19, 13), QPointF(19, 25));
        break;
    case Figura::Limpar: // a grey cross
        p.setPen(QPen(QColor(120, 120, 120), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 9), QPointF(23, 23));
        p.drawLine(QPointF(23, 9), QPointF(9, 23));
        break;
    }
    return pm;
}

ui::PanelButton *botaoImagem(QWidget *parent, const QString &nome, const QString &dica, Figura figura, int lado)
{
    auto *b = new ui::PanelButton(QString(), parent);
    b->setObjectName(nome);
    b->setBevel(ui::PanelButton::Bevel::None);
    b->setPixmap(desenhar(figura, lado));
    b->setToolTip(dica);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

using ui::protegido;

const char *const kTag = "Tag";

} // namespace

// ---- the window --------------------------------------------------------------------------------------

TFrmCadastro::TFrmCadastro(const TDescricaoCadastro &descricao, QWidget *owner)
    : QDialog(owner), D(descricao)
{
    setObjectName(D.objectName);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | D.botoesTitulo);
    setWindowTitle(D.caption);
    setModal(false);
    montarJanela();
    protegido([this] { FormCreate(); });
}

TFrmCadastro::~TFrmCadastro()
{
    // The model reads through the query: let go of it first.
    if (Registros)
        Registros->clear();
}

void TFrmCadastro::montarJanela()
{
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPixelSize(11);
    setFont(fonte);
    const int largura = D.larguraJanela;
    const int margem = 8;
    const int util = largura - 2 * margem;

    QFont fonteEdit(QStringLiteral("Tahoma"));
    fonteEdit.setPixelSize(16);

    auto rotulo = [this](const QString &texto, int x) {
        auto *l = new QLabel(texto, this);
        l->move(x, 6);
        l->adjustSize();
        return l;
    };

    const int larguraDescricao = D.temValor ? util - 150 - 8 : util;
    rotulo(QStringLiteral("Descrição"), margem)->setObjectName(QStringLiteral("LblDescricao"));
    EdtDescricao = new QLineEdit(this);
    EdtDescricao->setObjectName(QStringLiteral("EdtDescricao"));
    EdtDescricao->setGeometry(margem, 22, larguraDescricao, 29);
    EdtDescricao->setFont(fonteEdit);
    EdtDescricao->setMaxLength(25);
    EdtDescricao->setValidator(new TValidadorCadastro(false, EdtDescricao));
    EdtDescricao->setProperty(kTag, 0);
    EdtDescricao->installEventFilter(this);

    QLineEdit *ultimaEdit = EdtDescricao;
    if (D.temValor) {
        rotulo(QStringLiteral("Valor"), margem + larguraDescricao + 8)->setObjectName(QStringLiteral("LblValor"));
        EdtValor = new QLineEdit(this);
        EdtValor->setObjectName(QStringLiteral("EdtValor"));
        EdtValor->setGeometry(margem + larguraDescricao + 8, 22, 150, 29);
        EdtValor->setFont(fonteEdit);
        EdtValor->setMaxLength(25);
        EdtValor->setValidator(new TValidadorCadastro(true, EdtValor));
        EdtValor->installEventFilter(this);
        ultimaEdit = EdtValor;
    }

    // A small white panel over the right end of the last edit, holding the clearing image.
    PnlLimpar = new QWidget(ultimaEdit);
    PnlLimpar->setObjectName(QStringLiteral("PnlLimpar"));
    PnlLimpar->setAutoFillBackground(true);
    QPalette branco = PnlLimpar->palette();
    branco.setColor(QPalette::Window, Qt::white);
    PnlLimpar->setPalette(branco);
    PnlLimpar->setGeometry(ultimaEdit->width() - 26, 3, 23, 23);
    ultimaEdit->setTextMargins(0, 0, 26, 0);
    ImgLimpar = botaoImagem(PnlLimpar, QStringLiteral("ImgLimpar"), QStringLiteral("Limpar"), Figura::Limpar, 19);
    ImgLimpar->setGeometry(2, 2, 19, 19);
    connect(ImgLimpar, &ui::PanelButton::clicked, this, &TFrmCadastro::ImgLimparClick);

    Registros = new data::ResultModel(this);
    ModeloGrade = new TModeloRegistros(D, this);
    ModeloGrade->setSourceModel(Registros);
    // A register that cannot be read to its end is not shown as if it were complete.
    connect(Registros, &data::ResultModel::fetchFailed, this, [this](const QString &mensagem) {
        Registros->clear();
        data::notifier().error(mensagem);
    });

    DBGridRegistros = new QTableView(this);
    DBGridRegistros->setObjectName(QStringLiteral("DBGridRegistros"));
    DBGridRegistros->setGeometry(margem, 60, util, 262);
    QFont fonteGrade(QStringLiteral("Tahoma"));
    fonteGrade.setPixelSize(21);
    DBGridRegistros->setFont(fonteGrade);
    DBGridRegistros->setModel(ModeloGrade);
    ui::acompanharColunas(DBGridRegistros);
    DBGridRegistros->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridRegistros->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridRegistros->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridRegistros->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGridRegistros->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGridRegistros->verticalHeader()->setDefaultSectionSize(QFontMetrics(fonteGrade).height() + 4);
    // The row numbers are shown whole: the header is as wide as the largest number needs.
    DBGridRegistros->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DBGridRegistros->horizontalHeader()->setHighlightSections(false);
    connect(DBGridRegistros, &QTableView::clicked, this, [this] { DBGridRegistrosCellClick(); });

    DBNavDespesa = new QWidget(this);
    DBNavDespesa->setObjectName(QStringLiteral("DBNavDespesa"));
    DBNavDespesa->setGeometry(margem, 330, 5 * 28, 26);
    auto botaoNav = [this](const QString &nome, const QString &texto, const QString &dica, int i) {
        auto *b = new QToolButton(DBNavDespesa);
        b->setObjectName(nome);
        b->setText(texto);
        b->setToolTip(dica);
        b->setGeometry(i * 28, 0, 28, 26);
        return b;
    };
    NavPrimeiro = botaoNav(QStringLiteral("nbFirst"), QStringLiteral("|◀"), QStringLiteral("Primeiro"), 0);
    NavAnterior = botaoNav(QStringLiteral("nbPrior"), QStringLiteral("◀"), QStringLiteral("Anterior"), 1);
    NavProximo = botaoNav(QStringLiteral("nbNext"), QStringLiteral("▶"), QStringLiteral("Próximo"), 2);
    NavUltimo = botaoNav(QStringLiteral("nbLast"), QStringLiteral("▶|"), QStringLiteral("Último"), 3);
    NavAtualizar = botaoNav(QStringLiteral("nbRefresh"), QStringLiteral("⟳"), QStringLiteral("Atualizar"), 4);
    auto linhaAtual = [this] { return DBGridRegistros->currentIndex().row(); };
    connect(NavPrimeiro, &QToolButton::clicked, this, [this] { irPara(0); });
    connect(NavAnterior, &QToolButton::clicked, this, [this, linhaAtual] { irPara(qMax(0, linhaAtual() - 1)); });
    connect(NavProximo, &QToolButton::clicked, this, [this, linhaAtual] { irPara(linhaAtual() + 1); });
    connect(NavUltimo, &QToolButton::clicked, this, [this] {
        while (Registros->canFetchMore())
            Registros->fetchMore();
        irPara(ModeloGrade->rowCount() - 1);
    });
    connect(NavAtualizar, &QToolButton::clicked, this, [this] { protegido([this] { Reler(); }); });

    const int lado = 34;
    int x = largura - margem - 4 * (lado + 6) + 6;
    imgGravar = botaoImagem(this, QStringLiteral("imgGravar"), QStringLiteral("Gravar"), Figura::Gravar, lado);
    ImgEditar = botaoImagem(this, QStringLiteral("ImgEditar"), QStringLiteral("Editar"), Figura::Editar, lado);
    ImgDesabilitar =
        botaoImagem(this, QStringLiteral("ImgDesabilitar"), QStringLiteral("Inativar"), Figura::Inativar, lado);
    ImgHabilitar = botaoImagem(this, QStringLiteral("ImgHabilitar"), QStringLiteral("Ativar"), Figura::Ativar, lado);
    imgExcluir = botaoImagem(this, QStringLiteral("imgExcluir"), QStringLiteral("Excluir"), Figura::Excluir, lado);
    for (ui::PanelButton *b : {imgGravar, ImgEditar, ImgDesabilitar, imgExcluir}) {
        b->setGeometry(x, 326, lado, lado);
        x += lado + 6;
    }
    ImgHabilitar->setGeometry(ImgDesabilitar->geometry());
    ImgHabilitar->hide();
    connect(imgGravar, &ui::PanelButton::clicked, this, &TFrmCadastro::imgGravarClick);
    connect(ImgEditar, &ui::PanelButton::clicked, this, &TFrmCadastro::ImgEditarClick);
    connect(ImgDesabilitar, &ui::PanelButton::clicked, this, &TFrmCadastro::ImgDesabilitarClick);
    connect(ImgHabilitar, &ui::PanelButton::clicked, this, &TFrmCadastro::ImgHabilitarClick);
    connect(imgExcluir, &ui::PanelButton::clicked, this, &TFrmCadastro::imgExcluirClick);

    setFixedSize(largura, 368);
}

void TFrmCadastro::FormCreate()
{
    UniQryRegistros.setConnection(data::Conexao);
    Reler();
}

data::TGerais TFrmCadastro::gerais() const
{
    if (!data::Conexao)
        throw data::DbError(QStringLiteral("Sem conexão com o banco de dados."));
    return data::TGerais(*data::Conexao);
}

void TFrmCadastro::mostrar()
{
    if (!centrada_ && parentWidget()) {
        const QWidget *dono = parentWidget()->window();
        move(dono->geometry().center() - rect().center());
        centrada_ = true;
    }
    show();
    raise();
    activateWindow();
}

bool TFrmCadastro::vazio() const
{
    return ModeloGrade->rowCount() == 0;
}

int TFrmCadastro::chaveAtual() const
{
    return vazio() ? 0 : valorAtual(QStringLiteral("Ordem")).toInt();
}

int TFrmCadastro::tagDescricao() const
{
    return EdtDescricao->property(kTag).toInt();
}

QVariant TFrmCadastro::valorAtual(const QString &campo) const
{
    const int linha = DBGridRegistros->currentIndex().row();
    if (linha < 0 || linha >= ModeloGrade->rowCount())
        return {};
    return Registros->value(linha, campo);
}

void TFrmCadastro::irPara(int row)
{
    if (vazio())
        return;
    row = qBound(0, row, ModeloGrade->rowCount() - 1);
    const int coluna = qMax(0, ModeloGrade->coluna(D.colunas.first().campo));
    DBGridRegistros->setCurrentIndex(ModeloGrade->index(row, coluna));
}

void TFrmCadastro::Reler()
{
    const int chave = chaveAtual();
    Registros->clear();
    UniQryRegistros.setSql(D.sqlLista);
    UniQryRegistros.open();
    Registros->setQuery(&UniQryRegistros);
    while (Registros->canFetchMore())
        Registros->fetchMore(); // a register is short: read it whole and free the cursor

    // The grid shows the description's columns only, with their titles and widths.
    for (int c = 0; c < ModeloGrade->columnCount(); ++c)
        DBGridRegistros->setColumnHidden(c, true);
    for (const auto &col : D.colunas) {
        const int c = ModeloGrade->coluna(col.campo);
        if (c < 0)
            continue;
        DBGridRegistros->setColumnHidden(c, false);
        DBGridRegistros->setColumnWidth(c, col.largura);
    }
    ui::ajustarColunas(DBGridRegistros); // prices of R$ 1.000 and more shown whole

    int linha = 0;
    for (int r = 0; r < ModeloGrade->rowCount(); ++r)
        if (Registros->value(r, QStringLiteral("Ordem")).toInt() == chave) {
            linha = r;
            break;
        }
    irPara(linha);
}

void TFrmCadastro::mostrarAtivacao(bool registroInativo)
{
    ImgHabilitar->setVisible(registroInativo);
    ImgDesabilitar->setVisible(!registroInativo);
}

void TFrmCadastro::DBGridRegistrosCellClick()
{
    if (vazio())
        return;
    mostrarAtivacao(valorAtual(QStringLiteral("Inativo")).toBool());
}

void TFrmCadastro::ImgEditarClick()
{
    if (vazio())
        return;
    EdtDescricao->setProperty(kTag, chaveAtual());
    EdtDescricao->setText(valorAtual(QStringLiteral("Descricao")).toString());
    if (EdtValor)
        EdtValor->setText(data::moneyEditText(valorAtual(QStringLiteral("Valor"))));
    EdtDescricao->setFocus();
}

void TFrmCadastro::imgGravarClick()
{
    protegido([this] { Gravar(); });
}

void TFrmCadastro::Gravar()
{
    // Blanks around a description would make " DINHEIRO" a second "DINHEIRO".
    const QString descricao = EdtDescricao->text().trimmed();
    const QString valor = EdtValor ? data::moneyLiteral(EdtValor->text()) : QString();
    if (descricao.isEmpty() || (D.temValor && valor.isEmpty()))
        return;

    const int chave = tagDescricao();
    data::TGerais g = gerais();
    if (g.Retorna_O_C_N(*data::Conexao, D.tabelaDuplicado, sql_cadastro::condicaoDuplicado(descricao, chave),
                        D.campoDuplicado)
        != QStringLiteral("-1")) {
        ui::DialogService::instance().plain(QStringLiteral("Registro existente!"));
        EdtDescricao->setFocus();
        return;
    }

    if (g.ExecuteQry(*data::Conexao, sql_cadastro::gravar(D, descricao, valor, chave))) {
        Reler();
        EdtDescricao->clear();
        if (EdtValor)
            EdtValor->clear();
        EdtDescricao->setProperty(kTag, 0);
        EdtDescricao->setFocus();
    }
}

void TFrmCadastro::imgExcluirClick()
{
    protegido([this] {
        if (vazio())
            return;
        const int chave = chaveAtual();
        data::TGerais g = gerais();
        if (g.Retorna_O_C_N(*data::Conexao, D.tabelaUso, sql_cadastro::condicaoUso(D, chave), D.campoUso)
            != QStringLiteral("-1")) {
            ui::DialogService::instance().plain(QStringLiteral("Registro em uso, permitido apenas inativar!"));
            return;
        }
        if (!ui::DialogService::instance().question(QStringLiteral("Confirmar a exclusão?"), QStringLiteral("Atenção!")))
            return;
        data::Query excluir(data::Conexao);
        excluir.setSql(sql_cadastro::excluir(D, chave));
        excluir.execSql();
        Reler();
    });
}

void TFrmCadastro::Ativacao(bool ativar)
{
    protegido([this, ativar] {
        if (vazio())
            return;
        const int chave = chaveAtual();
        const QString sql = ativar ? sql_cadastro::ativar(D, chave) : sql_cadastro::inativar(D, chave);
        if (gerais().ExecuteQry(*data::Conexao, sql)) {
            mostrarAtivacao(!ativar);
            Reler();
        }
    });
}

void TFrmCadastro::ImgDesabilitarClick()
{
    Ativacao(false);
}

void TFrmCadastro::ImgHabilitarClick()
{
    Ativacao(true);
}

void TFrmCadastro::ImgLimparClick()
{
    EdtDescricao->clear();
    if (EdtValor)
        EdtValor->clear();
    EdtDescricao->setProperty(kTag, 0);
    EdtDescricao->setFocus();
}

bool TFrmCadastro::EdtDescricaoKeyDown(int key)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !EdtDescricao->text().isEmpty()) {
        if (EdtValor)
            EdtValor->setFocus();
        else
            imgGravarClick();
        return true;
    }
    return false;
}

bool TFrmCadastro::EdtValorKeyDown(int key)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !EdtValor->text().isEmpty()) {
        imgGravarClick();
        return true;
    }
    return false;
}

bool TFrmCadastro::EdtValorKeyPress(QChar key)
{
    return sql_cadastro::caractereDeValor(key) || key == QChar(u'\b');
}

bool TFrmCadastro::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *tecla = static_cast<QKeyEvent *>(event);
        if (watched == EdtDescricao && EdtDescricaoKeyDown(tecla->key()))
            return true;
        if (EdtValor && watched == EdtValor) {
            if (EdtValorKeyDown(tecla->key()))
                return true;
            // A typed character (not a control key or a shortcut such as Ctrl+V, whose pasted text the
            // validator filters) that the filter refuses is discarded.
            const QString texto = tecla->text();
            const bool atalho = tecla->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
            if (!atalho && !texto.isEmpty() && texto.front().isPrint() && !EdtValorKeyPress(texto.front()))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the two registers ---------------------------------------------------------------------------------

TFrmCadastrarValoresEntregas::TFrmCadastrarValoresEntregas(QWidget *owner)
    : TFrmCadastro(TDescricaoCadastro::valoresEntregas(), owner)
{
}

TFrmCadastrarValoresEntregas *TFrmCadastrarValoresEntregas::abrir(QWidget *owner)
{
    if (!FrmCadastrarValoresEntregas)
        FrmCadastrarValoresEntregas = new TFrmCadastrarValoresEntregas(owner);
    FrmCadastrarValoresEntregas->mostrar();
    return FrmCadastrarValoresEntregas;
}

TFrmCadastrarFormasRecebimento::TFrmCadastrarFormasRecebimento(QWidget *owner)
    : TFrmCadastro(TDescricaoCadastro::formasRecebimento(), owner)
{
}

TFrmCadastrarFormasRecebimento *TFrmCadastrarFormasRecebimento::abrir(QWidget *owner)
{
    if (!FrmCadastrarFormasRecebimento)
        FrmCadastrarFormasRecebimento = new TFrmCadastrarFormasRecebimento(owner);
    FrmCadastrarFormasRecebimento->mostrar();
    return FrmCadastrarFormasRecebimento;
}

} // namespace vantiro::deliveries
