/*
 * Lets the user pick a table and its columns and turns the choice into SQL text for the active
 * command editor. Selecting a table reloads the column list, refills the column names kept in the
 * context and counts the records; selecting a column queries the catalog for the detail labels.
 * The filters work on the name lists held by the context, so no catalog query is needed to narrow
 * a list. List refills run mostly under a QSignalBlocker, because the selection signals would
 * otherwise start those queries again. Keys and double clicks arrive through one event filter, and
 * a floating panel searches tables by column name.
 */
#include "console/schemabrowser.h"

#include "console/consolecatalog.h"
#include "console/floatingpanel.h"
#include "console/schemasql.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/notifier.h"
#include "data/query.h"
#include "ui/forms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace vantiro::console {

using ui::criar;
using ui::rotulo;
using ui::protegido;

namespace {

const QColor kFundoEscuro(45, 62, 80);
const QColor kMoldura(30, 30, 60);

// A splitter whose handle asks a rule before each move: the rule gets the new size of the widget
// after the handle.
class SplitterComRegra : public QSplitter {
public:
    using QSplitter::QSplitter;
    // Points at a function object owned elsewhere and is read on each drag, so a rule set later
    // takes effect at once. A null pointer or an empty function lets the move through.
    std::function<bool(int)> *regra = nullptr;

protected:
    // QSplitter calls this factory when it needs a handle. The body stands below the handle class
    // because it has to construct one.
    QSplitterHandle *createHandle() override;
};

// Works out the drag position itself, since the rule has to be asked before the splitter moves.
// Only y coordinates are used, so the arithmetic holds for a vertical splitter.
class AlcaComRegra : public QSplitterHandle {
public:
    AlcaComRegra(Qt::Orientation o, SplitterComRegra *s) : QSplitterHandle(o, s), splitter_(s) {}

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // Remembers how far below the handle's top edge it was grabbed; without this the handle
        // would jump to put its top under the pointer at the first move.
        if (e->button() == Qt::LeftButton)
            deslocamento_ = e->position().toPoint().y();
        QSplitterHandle::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // Mouse moves without the left button held are not drags.
        if (!(e->buttons() & Qt::LeftButton))
            return;
        // The result is the handle's top edge in splitter coordinates: a pointer at y 303 that
        // grabbed the handle 3 pixels down gives 300.
        const int pos = splitter_->mapFromGlobal(e->globalPosition().toPoint()).y() - deslocamento_;
        // What remains below the handle is the height of the lower pane, which is right for two
        // panes. With a splitter 600 high, a handle of 5 and pos 300, the rule is asked about 295.
        const int novaAltura = splitter_->height() - pos - splitter_->handleWidth();
        if (splitter_->regra && *splitter_->regra && !(*splitter_->regra)(novaAltura))
            return; // the splitter does not move
        // The splitter still limits the position to what the panes' size limits allow, so the
        // height applied can differ from the one the rule accepted.
        moveSplitter(pos);
    }

private:
    SplitterComRegra *splitter_;
    int deslocamento_ = 0;
};

QSplitterHandle *SplitterComRegra::createHandle()
{
    // The splitter becomes the handle's parent and so owns it.
    return new AlcaComRegra(orientation(), this);
}

// An edit that writes letters in upper case, in red bold.
QLineEdit *campoMaiusculo(QWidget *pai, const QString &objeto)
{
    auto *e = criar<QLineEdit>(pai, objeto);
    e->setFont(ui::tahoma(13, true));
    // The palette is copied, changed and set back, so the other colour roles stay as they were.
    QPalette p = e->palette();
    p.setColor(QPalette::Text, Qt::red);
    e->setPalette(p);
    ui::maiusculas(e);
    return e;
}

bool ehEnter(const QKeyEvent *e)
{
    // Qt reports the main key as Key_Return and the keypad key as Key_Enter; both count here.
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

// The context is kept by reference and must outlive the browser. It is already used during
// construction, when the search panel asks for the host window.
TSchemaBrowser::TSchemaBrowser(ConsoleContext &contexto, QWidget *parent) : QFrame(parent), contexto_(contexto)
{
    setObjectName(QStringLiteral("PnlFontededados"));
    // A child widget does not paint its Window colour by itself; without this the dark background
    // set below would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kFundoEscuro);
    setPalette(p);
    montar();
}

TSchemaBrowser::~TSchemaBrowser() = default;

// ---- layout -------------------------------------------------------------------------------------

void TSchemaBrowser::montar()
{
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new SplitterComRegra(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    // Dragging can shrink a pane to its minimum but not make it vanish.
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(5);
    // The address is passed, not a copy, so setRegraDoSplitter works after construction too.
    splitter->regra = &regraSplitter_;
    Splitter1 = splitter;
    raiz->addWidget(Splitter1);
    // Both panes must exist before they are added to the splitter, which then becomes their
    // parent.
    montarTabelas();
    montarCampos();
    Splitter1->addWidget(PnlTabelas);
    Splitter1->addWidget(PnlCampos);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 1);
    // Handle 0 is the hidden one before the first pane; handle 1 is the one between the two panes.
    Splitter1->handle(1)->setToolTip(QStringLiteral("Alterar largura"));
    // The menus connect to signals of both lists, so this has to come after the panes are built.
    montarMenus();
    montarBuscaCampo();
}

void TSchemaBrowser::montarTabelas()
{
    PnlTabelas = criar<QFrame>(this, QStringLiteral("PnlTabelas"));
    auto *coluna = new QVBoxLayout(PnlTabelas);
    coluna->setContentsMargins(4, 4, 4, 2);
    coluna->setSpacing(3);

    Label3 = rotulo(PnlTabelas, QStringLiteral("Label3"), QStringLiteral("Filtrar Tabelas"), ui::tahoma(11, true), Qt::white);
    coluna->addWidget(Label3);

    auto *linha = new QHBoxLayout;
    linha->setSpacing(3);
    CBoxFiltroTabela = criar<QComboBox>(PnlTabelas, QStringLiteral("CBoxFiltroTabela"));
    CBoxFiltroTabela->addItems(modosDoFiltro());
    CBoxFiltroTabela->setCurrentText(kModoContendo);
    CBoxFiltroTabela->setFixedWidth(95);
    EdtFiltraTabela = campoMaiusculo(PnlTabelas, QStringLiteral("EdtFiltraTabela"));
    // The event filter supplies Enter and the double click for this field; typing alone does not
    // refilter the list.
    EdtFiltraTabela->installEventFilter(this);
    SpeedButton1 = criar<QToolButton>(PnlTabelas, QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    SpeedButton1->setToolTip(QStringLiteral("Limpar Filtros de Tabelas"));
    linha->addWidget(CBoxFiltroTabela);
    linha->addWidget(EdtFiltraTabela, 1);
    linha->addWidget(SpeedButton1);
    coluna->addLayout(linha);

    lbxTables = criar<QListWidget>(PnlTabelas, QStringLiteral("lbxTables"));
    lbxTables->setFont(ui::tahoma(13, true));
    lbxTables->setSelectionMode(QAbstractItemView::SingleSelection);
    lbxTables->setContextMenuPolicy(Qt::CustomContextMenu);
    // This filter catches keys, which go to the list itself. Mouse events go to its viewport,
    // which gets the same filter further down.
    lbxTables->installEventFilter(this);
    coluna->addWidget(lbxTables, 1);

    auto *rodape = new QHBoxLayout;
    Label15 = rotulo(PnlTabelas, QStringLiteral("Label15"), QStringLiteral("Total de Regs.:"), ui::tahoma(11, true), Qt::white);
    LblTotalRegistros = rotulo(PnlTabelas, QStringLiteral("LblTotalRegistros"), QStringLiteral("0"), ui::tahoma(11, true), Qt::white);
    CBoxApenasNomeTabela = criar<QCheckBox>(PnlTabelas, QStringLiteral("CBoxApenasNomeTabela"));
    CBoxApenasNomeTabela->setToolTip(QStringLiteral("Apenas Nome"));
    rodape->addWidget(Label15);
    rodape->addWidget(LblTotalRegistros, 1);
    rodape->addWidget(CBoxApenasNomeTabela);
    coluna->addLayout(rodape);

    // The activated signal comes only from a choice by the user, so changing the mode from code
    // does not run the handler.
    connect(CBoxFiltroTabela, &QComboBox::activated, this, [this] { CBoxFiltroTabelaChange(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { protegido([this] { SpeedButton1Click(); }); });
    // Selection changes made with the keyboard arrive here too, as do changes made by code unless
    // the list's signals are blocked.
    connect(lbxTables, &QListWidget::itemSelectionChanged, this, [this] { protegido([this] { lbxTablesClick(); }); });
    lbxTables->viewport()->installEventFilter(this);
    connect(CBoxApenasNomeTabela, &QCheckBox::clicked, this, [this] { emit apenasNomeClicado(); });
}

void TSchemaBrowser::montarCampos()
{
    PnlCampos = criar<QFrame>(this, QStringLiteral("PnlCampos"));
    auto *coluna = new QVBoxLayout(PnlCampos);
    coluna->setContentsMargins(4, 2, 4, 4);
    coluna->setSpacing(3);

    LblTituloCampo = rotulo(PnlCampos, QStringLiteral("LblTituloCampo"), QStringLiteral("Filtrar Campos"), ui::tahoma(11, true), Qt::white);
    coluna->addWidget(LblTituloCampo);
    auto *linha = new QHBoxLayout;
    linha->setSpacing(3);
    EdtFiltraCampos = campoMaiusculo(PnlCampos, QStringLiteral("EdtFiltraCampos"));
    EdtFiltraCampos->installEventFilter(this);
    SBtnLimpaCampos = criar<QToolButton>(PnlCampos, QStringLiteral("SBtnLimpaCampos"));
    SBtnLimpaCampos->setText(QStringLiteral("X"));
    SBtnLimpaCampos->setToolTip(QStringLiteral("Limpar Filtros e Seleção dos Campos"));
    linha->addWidget(EdtFiltraCampos, 1);
    linha->addWidget(SBtnLimpaCampos);
    coluna->addLayout(linha);

    lbxFields = criar<QListWidget>(PnlCampos, QStringLiteral("lbxFields"));
    lbxFields->setFont(ui::tahoma(13, true));
    // Several columns can be selected at once, since the SELECT is built from all the selected
    // ones.
    lbxFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbxFields->setToolTip(QStringLiteral("Clique 2x para selecionar tudo!"));
    lbxFields->setContextMenuPolicy(Qt::CustomContextMenu);
    coluna->addWidget(lbxFields, 1);

    Panel3 = ui::painel(PnlCampos, QStringLiteral("Panel3"), Qt::white);
    auto *grade = new QGridLayout(Panel3);
    grade->setContentsMargins(6, 4, 6, 4);
    grade->setHorizontalSpacing(6);
    grade->setVerticalSpacing(2);
    const QFont titulo = ui::tahoma(11, true);
    const QFont valor = ui::tahoma(11);
    // Adds one caption and value pair to the grid, the value one column to the right, and returns
    // the value label so that it can be filled later. The value text can be selected with the
    // mouse.
    auto par = [&](int linhaGrade, int col, const QString &nomeTitulo, const QString &texto, const QString &objeto) {
        grade->addWidget(rotulo(Panel3, nomeTitulo, texto, titulo, Qt::black), linhaGrade, col);
        auto *l = rotulo(Panel3, objeto, QString(), valor, QColor(0, 0, 160));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grade->addWidget(l, linhaGrade, col + 1);
        return l;
    };
    LblCampoTipo = par(0, 0, QStringLiteral("LblTituloTipo"), QStringLiteral("TIPO"), QStringLiteral("LblCampoTipo"));
    LblCampoTam = par(1, 0, QStringLiteral("LblTituloTam"), QStringLiteral("TAMANHO"), QStringLiteral("LblCampoTam"));
    LblCampoNull = par(2, 0, QStringLiteral("LblTituloNull"), QStringLiteral("NULL"), QStringLiteral("LblCampoNull"));
    LblNomeConstraintDefaut = par(3, 0, QStringLiteral("LblTituloConstraint"), QStringLiteral("Constraint  do valor padrão:"),
                                  QStringLiteral("LblNomeConstraintDefaut"));
    LblNomeChavePrimaria = par(4, 0, QStringLiteral("LblTituloChavePrimaria"), QStringLiteral("Chave primaria:"),
                               QStringLiteral("LblNomeChavePrimaria"));
    LblNomeChaveEstrageira = par(5, 0, QStringLiteral("LblTituloChaveEstrangeira"), QStringLiteral("Chave estrangeira:"),
                                 QStringLiteral("LblNomeChaveEstrageira"));
    BtnAddComando = criar<QPushButton>(Panel3, QStringLiteral("BtnAddComando"));
    BtnAddComando->setText(QStringLiteral("Adicionar (Enter)"));
    // The button starts in row 0 of column 2 and spans two rows, beside the type and size pairs.
    grade->addWidget(BtnAddComando, 0, 2, 2, 1, Qt::AlignRight | Qt::AlignTop);
    grade->setColumnStretch(1, 1);
    coluna->addWidget(Panel3);

    connect(SBtnLimpaCampos, &QToolButton::clicked, this, [this] { protegido([this] { SBtnLimpaCamposClick(); }); });
    connect(lbxFields, &QListWidget::itemSelectionChanged, this, [this] { protegido([this] { lbxFieldsClick(); }); });
    // Double clicks on columns are delivered to the viewport, so the filter must sit there and not
    // on the list.
    lbxFields->viewport()->installEventFilter(this);
    connect(BtnAddComando, &QPushButton::clicked, this, [this] { BtnAddComandoClick(); });
}

void TSchemaBrowser::montarMenus()
{
    // The object name makes an action reachable through findChild, independent of its visible
    // text.
    auto acao = [](QMenu *menu, const QString &objeto, const QString &texto) {
        QAction *a = menu->addAction(texto);
        a->setObjectName(objeto);
        return a;
    };
    PopupMenuAcaoTabelas = criar<QMenu>(this, QStringLiteral("PopupMenuAcaoTabelas"));
    acao(PopupMenuAcaoTabelas, QStringLiteral("Renomear1"), QStringLiteral("Renomear"));
    PopupMenuAcaoTabelas->addSeparator();
    QAction *buscar = acao(PopupMenuAcaoTabelas, QStringLiteral("Buscartabelasquecontmdeterminadocampo1"),
                           QStringLiteral("Buscar tabelas que contém determinado campo"));
    PopupMenuAcaoTabelas->addSeparator();
    acao(PopupMenuAcaoTabelas, QStringLiteral("CriarTabela1"), QStringLiteral("Criar Tabela"));
    PopupMenuAcaoTabelas->addSeparator();
    acao(PopupMenuAcaoTabelas, QStringLiteral("CopiarRegistros1"), QStringLiteral("Copiar Registros"));
    PopupMenuAcaoTabelas->addSeparator();
    acao(PopupMenuAcaoTabelas, QStringLiteral("ComandoDelete1"), QStringLiteral("Comando Delete"));
    PopupMenuAcaoTabelas->addSeparator();
    acao(PopupMenuAcaoTabelas, QStringLiteral("ApagarTabela1"), QStringLiteral("Apagar Tabela"));
    connect(buscar, &QAction::triggered, this, [this] { Buscartabelasquecontmdeterminadocampo1Click(); });

    PopupCopiaCampo = criar<QMenu>(this, QStringLiteral("PopupCopiaCampo"));
    // One row for each copy entry, in menu order. A further kind of copy needs a row here and a
    // Copia value that textoCopiado handles.
    const struct {
        const char *objeto;
        const char *texto;
        Copia item;
    } copias[] = {{"Copiar1", "Copiar: Tabela + Campo + Tipo", Copia::TabelaCampoTipo},
                  {"CopiarTabelaCampo1", "Copiar: Tabela + Campo", Copia::TabelaCampo},
                  {"CopiarCampoTipo1", "Copiar: Campo + Tipo", Copia::CampoTipo},
                  {"CopiarCampo1", "Copiar: Campo", Copia::Campo},
                  {"CopiarTipo1", "Copiar: Tipo", Copia::Tipo}};
    for (const auto &c : copias) {
        QAction *a = acao(PopupCopiaCampo, QString::fromLatin1(c.objeto), QString::fromUtf8(c.texto));
        // The lambda captures this copy by value, because the array is gone when the menu is used.
        const Copia item = c.item;
        connect(a, &QAction::triggered, this, [this, item] { copiar(item); });
    }
    PopupCopiaCampo->addSeparator();
    acao(PopupCopiaCampo, QStringLiteral("NovaColuna1"), QStringLiteral("Nova Coluna"));
    PopupCopiaCampo->addSeparator();
    acao(PopupCopiaCampo, QStringLiteral("ApagarColuna1"), QStringLiteral("Apagar Coluna"));

    // A scroll area reports the menu position in viewport coordinates, so the viewport has to do
    // the mapping; the list's own mapping would be off by its frame.
    connect(lbxTables, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenuAcaoTabelas->popup(lbxTables->viewport()->mapToGlobal(pos)); });
    connect(lbxFields, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupCopiaCampo->popup(lbxFields->viewport()->mapToGlobal(pos)); });
}

void TSchemaBrowser::montarBuscaCampo()
{
    // The panel is built on the host window and not in this frame, so it can float outside the
    // narrow browser area.
    QWidget *janela = contexto_.hostWindow();
    PnlBuscarCampo = ui::painel(janela, QStringLiteral("PnlBuscarCampo"), kMoldura);
    PnlBuscarCampo->setFrameStyle(QFrame::Box | QFrame::Plain);
    PnlBuscarCampo->setToolTip(QStringLiteral("Mover"));
    PnlBuscarCampo->resize(497, 440);
    // Stays hidden until the table menu opens it.
    PnlBuscarCampo->hide();
    ArrastarPeloFundo::instalar(PnlBuscarCampo);

    auto *coluna = new QVBoxLayout(PnlBuscarCampo);
    coluna->setContentsMargins(10, 10, 10, 10);
    coluna->setSpacing(6);
    Label31 = rotulo(PnlBuscarCampo, QStringLiteral("Label31"), QStringLiteral("Buscar por campo:"), ui::tahoma(13, true), Qt::white);
    coluna->addWidget(Label31);
    auto *linha = new QHBoxLayout;
    CBoxTipoCampo = criar<QComboBox>(PnlBuscarCampo, QStringLiteral("CBoxTipoCampo"));
    CBoxTipoCampo->addItems(modosDaBusca());
    CBoxTipoCampo->setCurrentText(kBuscaExatamente);
    EdtBuscaCampo = criar<QLineEdit>(PnlBuscarCampo, QStringLiteral("EdtBuscaCampo"));
    EdtBuscaCampo->setPlaceholderText(QStringLiteral("Nome do Campo"));
    EdtBuscaCampo->installEventFilter(this);
    BtnBuscarCampo = criar<QPushButton>(PnlBuscarCampo, QStringLiteral("BtnBuscarCampo"));
    BtnBuscarCampo->setText(QStringLiteral("OK"));
    Image2 = criar<QToolButton>(PnlBuscarCampo, QStringLiteral("Image2"));
    Image2->setText(QStringLiteral("Copiar"));
    Image2->setToolTip(QStringLiteral("Copiar Lista de Tabelas"));
    linha->addWidget(CBoxTipoCampo);
    linha->addWidget(EdtBuscaCampo, 1);
    linha->addWidget(BtnBuscarCampo);
    linha->addWidget(Image2);
    coluna->addLayout(linha);
    EdtCampoContendo = criar<QLineEdit>(PnlBuscarCampo, QStringLiteral("EdtCampoContendo"));
    EdtCampoContendo->setPlaceholderText(QStringLiteral("Valor"));
    coluna->addWidget(EdtCampoContendo);
    LBoxBuscaTabela = criar<QListWidget>(PnlBuscarCampo, QStringLiteral("LBoxBuscaTabela"));
    LBoxBuscaTabela->setFont(ui::tahoma(13));
    coluna->addWidget(LBoxBuscaTabela, 1);
    Button3 = criar<QPushButton>(PnlBuscarCampo, QStringLiteral("Button3"));
    Button3->setText(QStringLiteral("Fechar"));
    coluna->addWidget(Button3, 0, Qt::AlignRight);

    connect(BtnBuscarCampo, &QPushButton::clicked, this, [this] { protegido([this] { BtnBuscarCampoClick(); }); });
    connect(LBoxBuscaTabela, &QListWidget::itemDoubleClicked, this, [this] { LBoxBuscaTabelaDblClick(); });
    connect(Image2, &QToolButton::clicked, this, [this] { Image2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

// ---- keys ---------------------------------------------------------------------------------------

bool TSchemaBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // A double click in the table filter moves to the next filter mode. It is consumed, so the
    // edit does not select the word under the pointer.
    if (event->type() == QEvent::MouseButtonDblClick && watched == EdtFiltraTabela) {
        EdtFiltraTabelaDblClick();
        return true;
    }
    // Double clicks on the lists; the release that ends one must not change the selection again.
    if (watched == lbxTables->viewport() || watched == lbxFields->viewport()) {
        // Qt sends press, release, double click, release. The flag set here marks that last
        // release, which is swallowed further down and clears the flag again.
        if (event->type() == QEvent::MouseButtonDblClick) {
            soltarDuploClique_ = true;
            if (watched == lbxTables->viewport())
                BtnAddComandoClick();
            else
                lbxFieldsDblClick();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && soltarDuploClique_) {
            soltarDuploClique_ = false;
            return true;
        }
        // Other mouse events, such as a single click or the wheel, keep their normal effect.
        return QFrame::eventFilter(watched, event);
    }
    // Past this point only key presses count, which makes the cast to QKeyEvent valid.
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto *e = static_cast<QKeyEvent *>(event);
    if (watched == EdtFiltraTabela) {
        // Without a database every key answers; the key still edits the field.
        if (contexto_.selectedDatabase() == NoDatabaseSelected) {
            data::notifier().plain(QStringLiteral("Selecione uma base!"));
            // Enter is consumed here, while any other key returns false and so still reaches the
            // edit.
            return ehEnter(e);
        }
        // Enter with text applies the filter; Enter on an empty field restores the full table
        // list.
        if (ehEnter(e)) {
            protegido([this] {
                if (EdtFiltraTabela->text().isEmpty())
                    SpeedButton1Click();
                else
                    Carregando_Tabelas();
            });
            return true;
        }
    } else if (watched == EdtFiltraCampos && ehEnter(e)) {
        protegido([this] {
            // The list is emptied before the checks, so it ends up empty when no table is
            // selected. With a filter text it is refilled from the context's names, with an empty
            // one from the connection.
            lbxFields->clear();
            if (selectedTable().isEmpty())
                data::notifier().plain(QStringLiteral("Selecione uma tabela!"));
            else if (!EdtFiltraCampos->text().isEmpty())
                Carregando_Campos();
            else
                SBtnLimpaCamposClick();
        });
        return true;
    } else if (watched == lbxTables && ehEnter(e)) {
        // Enter on a table does the same as a double click on it.
        BtnAddComandoClick();
        return true;
    } else if (watched == EdtBuscaCampo && ehEnter(e)) {
        protegido([this] { BtnBuscarCampoClick(); });
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// ---- state ----------------------------------------------------------------------------------------

QString TSchemaBrowser::selectedTable() const
{
    // The list allows a single selection, so the first entry is the only one.
    const QList<QListWidgetItem *> itens = lbxTables->selectedItems();
    return itens.isEmpty() ? QString() : itens.first()->text();
}

QString TSchemaBrowser::focusedField() const
{
    // This is the current item, which is not the same as a selected one: with five columns
    // selected, the details and the copy menu refer to the one that has the focus.
    const QListWidgetItem *item = lbxFields->currentItem();
    return item ? item->text() : QString();
}

ConsoleContext::FieldDetails TSchemaBrowser::fieldDetails() const
{
    // The values are positional and must follow the member order of FieldDetails. They are read
    // from the labels, so they are as recent as the last column click.
    return {LblCampoTipo->text(), LblNomeConstraintDefaut->text(), LblNomeChavePrimaria->text(),
            LblNomeChaveEstrageira->text()};
}

void TSchemaBrowser::limparDetalhes()
{
    for (QLabel *l : {LblCampoTipo, LblCampoTam, LblCampoNull, LblNomeConstraintDefaut, LblNomeChavePrimaria,
                      LblNomeChaveEstrageira})
        l->clear();
}

void TSchemaBrowser::limparParaNovaBase()
{
    // Only the widgets' own signals are blocked, so the views still repaint, but clearing does not
    // start lbxTablesClick or lbxFieldsClick. The filter text is kept, which lets reaplicarFiltro
    // use it again later.
    const QSignalBlocker t(lbxTables);
    const QSignalBlocker f(lbxFields);
    lbxTables->clear();
    lbxFields->clear();
    LblCampoTipo->clear();
    LblCampoTam->clear();
    LblCampoNull->clear();
}

void TSchemaBrowser::mostrarTabelas(const QStringList &tabelas)
{
    // Replacing the items drops the selection; blocked, this does not run lbxTablesClick, so the
    // column list stays as it is and a caller that wants it empty must clear it.
    const QSignalBlocker bloqueio(lbxTables);
    lbxTables->clear();
    lbxTables->addItems(tabelas);
}

void TSchemaBrowser::reaplicarFiltro()
{
    if (!EdtFiltraTabela->text().isEmpty())
        Carregando_Tabelas();
}

// ---- filters ----------------------------------------------------------------------------------

void TSchemaBrowser::Carregando_Tabelas()
{
    // Filtering starts from the context's full list and not from the names on display, so a
    // shorter text brings tables back.
    mostrarTabelas(filtrarTabelas(contexto_.tabelas(), EdtFiltraTabela->text(), CBoxFiltroTabela->currentText()));
}

void TSchemaBrowser::Carregando_Campos()
{
    const QSignalBlocker bloqueio(lbxFields);
    lbxFields->clear();
    // The source is the list that lbxTablesClick stored, so filtering columns needs no query.
    lbxFields->addItems(filtrarCampos(contexto_.campos(), EdtFiltraCampos->text()));
}

void TSchemaBrowser::CBoxFiltroTabelaChange()
{
    // Only the focus moves; the chosen mode counts when the table filter next runs.
    EdtFiltraTabela->setFocus();
}

void TSchemaBrowser::EdtFiltraTabelaDblClick()
{
    // Changing the text from code does not emit activated, and the list is not refiltered here.
    CBoxFiltroTabela->setCurrentText(proximoModo(CBoxFiltroTabela->currentText()));
}

void TSchemaBrowser::SpeedButton1Click()
{
    // This must come first: with a table selected it refills the columns and moves the focus to
    // the column filter. Both effects are undone below, by clearing the list and by setting the
    // focus last.
    SBtnLimpaCamposClick();
    {
        const QSignalBlocker bloqueio(lbxFields);
        lbxFields->clear();
    }
    EdtFiltraTabela->clear();
    mostrarTabelas(contexto_.tabelas());
    EdtFiltraTabela->setFocus();
}

// ---- tables and columns ---------------------------------------------------------------------------

void TSchemaBrowser::preencherCamposDaTabela()
{
    // Loads the full column list, whatever the column filter holds. Both callers check first that
    // a table is selected.
    const QSignalBlocker bloqueio(lbxFields);
    lbxFields->clear();
    lbxFields->addItems(nomesDasColunas(contexto_.consoleConnection(), selectedTable()));
}

void TSchemaBrowser::lbxTablesClick()
{
    limparDetalhes();
    {
        const QSignalBlocker bloqueio(lbxFields);
        lbxFields->clear();
    }
    EdtFiltraCampos->clear();
    // Emptied before the early return, so without a selected table the column filter cannot offer
    // names of the previous one.
    contexto_.campos().clear();
    const QString tabela = selectedTable();
    if (tabela.isEmpty())
        return;
    data::Connection &conexao = contexto_.consoleConnection();
    if (conexao.isConnected())
        preencherCamposDaTabela();
    // The list is still unfiltered at this point, so the context receives each column of the
    // table; Carregando_Campos depends on that.
    for (int i = 0; i < lbxFields->count(); ++i)
        contexto_.campos() << lbxFields->item(i)->text();

    data::Query q(&conexao);
    q.setSql(sqlContarRegistros(tabela));
    q.open();
    // The count is read by name, so the SQL has to return a column called Total. A result without
    // rows shows 0.
    LblTotalRegistros->setText(q.isEof() ? QStringLiteral("0") : q.value(QStringLiteral("Total")).toString());
}

void TSchemaBrowser::SBtnLimpaCamposClick()
{
    // Without a table nothing happens, and the filter text stays too.
    if (selectedTable().isEmpty())
        return;
    if (contexto_.consoleConnection().isConnected())
        preencherCamposDaTabela();
    EdtFiltraCampos->clear();
    EdtFiltraCampos->setFocus();
}

QString TSchemaBrowser::primeiroValor(const QString &sql, const QString &campo)
{
    // Runs one statement and takes the first row only. No row and a null value both give an empty
    // string, so callers cannot tell them apart.
    data::Query q(&contexto_.consoleConnection());
    q.setSql(sql);
    q.open();
    if (q.isEof())
        return QString();
    const QVariant v = q.value(campo);
    return v.isNull() ? QString() : v.toString();
}

void TSchemaBrowser::lbxFieldsClick()
{
    const QString campo = focusedField();
    // Without a focused column the details on display stay as they are.
    if (campo.isEmpty())
        return;
    // Clearing before the queries means that a failure halfway leaves blanks and not values of the
    // previous column.
    limparDetalhes();
    const QString tabela = selectedTable();
    {
        // The inner block ends this query before primeiroValor opens others on the same
        // connection.
        data::Query q(&contexto_.consoleConnection());
        q.setSql(sqlTipoDoCampo(tabela, campo));
        q.open();
        if (!q.isEof()) {
            auto texto = [&q](const char *nome) {
                const QVariant v = q.value(QString::fromLatin1(nome));
                // A null becomes an empty text: an integer column has no CHARACTER_MAXIMUM_LENGTH,
                // so its size label is blank.
                return v.isNull() ? QString() : v.toString();
            };
            LblCampoTipo->setText(texto("Data_Type"));
            LblCampoTam->setText(texto("CHARACTER_MAXIMUM_LENGTH"));
            LblCampoNull->setText(texto("IS_Nullable"));
        }
    }
    // The second argument names the result column to read and must match the name the SQL gives
    // it; the two calls below follow the same rule.
    LblNomeConstraintDefaut->setText(primeiroValor(sqlValorPadraoDoCampo(tabela, campo), QStringLiteral("Coluna")));
    LblNomeChavePrimaria->setText(primeiroValor(sqlChavePrimariaDoCampo(tabela, campo), QStringLiteral("PK")));
    LblNomeChaveEstrageira->setText(
        primeiroValor(sqlChaveEstrangeiraDoCampo(tabela, campo), QStringLiteral("foreign_key_name")));
}

void TSchemaBrowser::lbxFieldsDblClick()
{
    // Selecting more columns emits itemSelectionChanged, so the details of the focused column are
    // loaded again.
    lbxFields->selectAll();
}

// ---- SELECT builder ---------------------------------------------------------------------------------

void TSchemaBrowser::BtnAddComandoClick()
{
    const QString tabela = selectedTable();
    if (tabela.isEmpty()) {
        data::notifier().plain(QStringLiteral("Uma tabela deve ser selecionada!"));
        return;
    }
    QComboBox *insert = contexto_.tabelaInsertBox();
    // Keeps the insert box on the same table, even when no editor is active. An unknown name gives
    // index -1, which leaves the box without a choice.
    insert->setCurrentIndex(insert->findText(tabela, Qt::MatchExactly));

    QStringList colunas;
    // Columns are taken in list order and not in click order: clicking the third and then the
    // first gives first, third. Columns hidden by the filter are not in the list and so are left
    // out.
    for (int i = 0; i < lbxFields->count(); ++i)
        if (lbxFields->item(i)->isSelected())
            colunas << lbxFields->item(i)->text();

    QPlainTextEdit *editor = contexto_.activeCommandEditor();
    if (!editor)
        return;
    // In name-only mode the table goes in at the cursor with a space on each side, so it does not
    // stick to the words around it. Otherwise the SELECT replaces the whole text, and setPlainText
    // also resets the undo history.
    if (CBoxApenasNomeTabela->isChecked())
        editor->insertPlainText(QLatin1Char(' ') + tabela + QLatin1Char(' '));
    else
        editor->setPlainText(montarSelect(colunas, contexto_.selectedDatabase(), tabela));
    // Emitted before the caret and focus are set, so the window can show the editor's tab first
    // and the focus then lands on a visible editor.
    emit comandoEscrito(editor);
    if (!editor->toPlainText().trimmed().isEmpty()) {
        // Puts the caret at the end of the first line.
        QTextCursor c(editor->document()->firstBlock());
        c.movePosition(QTextCursor::EndOfBlock);
        editor->setTextCursor(c);
        editor->setFocus();
    }
}

// ---- copy menu ------------------------------------------------------------------------------------

void TSchemaBrowser::copiar(Copia item)
{
    const QString campo = focusedField();
    // Without a focused column only the type can be copied; the clipboard stays as it was.
    if (campo.isEmpty() && item != Copia::Tipo)
        return;
    // Type and size come from the labels that lbxFieldsClick fills, so a type copied with no
    // focused column is whatever the label shows, possibly nothing.
    QGuiApplication::clipboard()->setText(
        textoCopiado(item, selectedTable(), campo, LblCampoTipo->text(), LblCampoTam->text()));
}

// ---- column search ------------------------------------------------------------------------------------

void TSchemaBrowser::Buscartabelasquecontmdeterminadocampo1Click()
{
    abrirPainelFlutuante(PnlBuscarCampo, 25, 10);
    // Only the column name starts empty; the search mode and the value field keep what they held.
    EdtBuscaCampo->clear();
    EdtBuscaCampo->setFocus();
}

void TSchemaBrowser::BtnBuscarCampoClick()
{
    const QString texto = EdtBuscaCampo->text();
    // An empty name leaves the earlier results in place.
    if (texto.isEmpty())
        return;
    LBoxBuscaTabela->clear();
    data::Query q(&contexto_.consoleConnection());
    q.setSql(sqlBuscarCampo());
    // The typed text is bound as a parameter, so a quote in it cannot break the statement. The
    // mode in the combo decides the pattern built from it.
    q.bindValue(QStringLiteral("Padrao"), padraoDaBusca(CBoxTipoCampo->currentText(), texto));
    // The end is tested before each row is read, so a search without matches just leaves the list
    // empty.
    for (q.open(); !q.isEof(); q.next())
        LBoxBuscaTabela->addItem(q.value(QStringLiteral("TABELA")).toString());
}

void TSchemaBrowser::LBoxBuscaTabelaDblClick()
{
    const QListWidgetItem *item = LBoxBuscaTabela->currentItem();
    QPlainTextEdit *editor = contexto_.activeCommandEditor();
    if (!item || !editor)
        return;
    // Replaces the whole editor text. The column name and value are read from their fields now, so
    // an edit made after the search changes the SELECT.
    editor->setPlainText(selectDaBusca(contexto_.selectedDatabase(), item->text(), EdtBuscaCampo->text(),
                                       EdtCampoContendo->text()));
}

void TSchemaBrowser::Image2Click()
{
    QString texto;
    // Each name ends with a line break, the last one too: two tables A and B give two complete
    // lines. An empty list puts an empty text on the clipboard.
    for (int i = 0; i < LBoxBuscaTabela->count(); ++i)
        texto += LBoxBuscaTabela->item(i)->text() + QLatin1Char('\n');
    QGuiApplication::clipboard()->setText(texto);
    data::notifier().plain(QStringLiteral("Copiado para área de transferência!"));
}

void TSchemaBrowser::Button3Click()
{
    // Results are dropped on closing, so the panel opens with an empty list next time.
    LBoxBuscaTabela->clear();
    PnlBuscarCampo->hide();
}

} // namespace vantiro::console
