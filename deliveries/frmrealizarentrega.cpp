/*
 * Runs the window in which a delivery is entered, recorded and printed, or a stored one is opened
 * for viewing. abrir keeps one window per process and hands it a tag: 0 for a new entry, otherwise
 * the key of a stored delivery, which FormShow then loads. Packages collect in TbEtiquetas while
 * V_Total keeps their sum; confirming writes both tables through gravarSaida, puts the new number
 * in LblNumeroRegistro and prints. That label also serves as state: "0" means not recorded yet,
 * and confirming and printing both test it. The chosen type and payment method live in the "Tag"
 * property of their lists, and ajustando_ keeps changes made by code from being taken for the
 * user's clicks.
 */
#include "deliveries/frmrealizarentrega.h"

#include "deliveries/etiquetaemuso.h"

#include "data/valuetext.h"
#include "data/connectionsingleton.h"
#include "data/dberror.h"
#include "data/gerais.h"
#include "data/query.h"
#include "deliveries/gravarsaida.h"
#include "deliveries/tbetiquetas.h"
#include "ui/colunas.h"
#include "ui/dialogservice.h"
#include "ui/forms.h"
#include "ui/panelbutton.h"
#include "ui/teclado.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>

#include <QShortcut>

#include <algorithm>
#include <cmath>

namespace vantiro::deliveries {

using ui::DialogService;
using ui::PanelButton;

using ui::criar;
using ui::maiusculas;
using ui::tahoma;

namespace {

// The window of the process: made on the first request, gone only with its owner.
QPointer<TFrmRealizarEntrega> FrmRealizarEntrega;

// Holds the one receipt printer that setReceiptPrinter installs and Impressao calls. It is a
// static inside a function, so it exists from its first use, whatever the order in which other
// globals are built.
TFrmRealizarEntrega::ReceiptPrinter &impressoraComprovante()
{
    static TFrmRealizarEntrega::ReceiptPrinter printer;
    return printer;
}

const QColor kFundo(64, 128, 128);
// The total shown for an entry without packages: when the window is built, after Novo, and when a
// removal is asked for on an empty grid.
const QString kTotalInicial = QStringLiteral("R$ 0,00");
// Item role under which both lists keep the Ordem of the record behind each row.
constexpr int kChave = Qt::UserRole;
// A package type item also keeps its description and its price as read, so adding a package never
// has to take them back out of the shown text (a description may itself hold "R$").
constexpr int kDescricao = Qt::UserRole + 1;
constexpr int kPreco = Qt::UserRole + 2;

// Gives the open connection or throws DbError when there is none. In this window the calls come
// from steps run through acao, so callers use the reference without testing it themselves.
data::Connection &conexao()
{
    if (!data::Conexao)
        throw data::DbError(QStringLiteral("Não conectado ao banco de dados."));
    return *data::Conexao;
}

QLabel *rotulo(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry,
               int pixelSize = 13, bool bold = true)
{
    auto *l = ui::rotulo(parent, name, caption, tahoma(pixelSize, bold), Qt::white);
    l->setGeometry(geometry);
    return l;
}

// A labelled edit: the edit with its caption just above it.
QLineEdit *edicaoRotulada(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry,
                          int maxLength)
{
    // The caption takes the 16 pixels that start 18 above the edit: for an edit at y 56 it covers
    // 38 to 53, leaving a gap of two. A geometry with y below 18 would push the caption out of its
    // parent.
    rotulo(parent, name + QStringLiteral("Rotulo"), caption, QRect(geometry.x(), geometry.y() - 18, geometry.width(), 16),
           12, false);
    auto *e = criar<QLineEdit>(parent, name);
    e->setGeometry(geometry);
    e->setFont(tahoma(14));
    e->setMaxLength(maxLength);
    return e;
}

// Builds a single-choice list whose "Tag" holds the key of the chosen record, with -1 for no
// choice. The click handlers keep the tag in step with the selection; code that changes the
// selection under ajustando_ has to set the tag itself.
QListWidget *caixaLista(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *l = criar<QListWidget>(parent, name);
    l->setGeometry(geometry);
    l->setFont(tahoma(14));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setStyleSheet(QStringLiteral("QListWidget::item { height: 23px; }"));
    l->setProperty("Tag", -1);
    ui::primeiroItemNaSeta(l);
    return l;
}

// Reads the key kept on a list. A widget that never had the property gives 0, not -1, which is why
// caixaLista sets it at creation.
int tagDe(const QWidget *w)
{
    return w->property("Tag").toInt();
}

void setTagDe(QWidget *w, int tag)
{
    w->setProperty("Tag", tag);
}

// Sets a flag for the lifetime of the object and puts back what it held.
class Ajuste {
public:
    // Remembers the earlier value instead of assuming false, so a guard made inside another one
    // leaves the flag set until the outer one ends.
    explicit Ajuste(bool &flag) : flag_(flag), antes_(flag) { flag_ = true; }
    ~Ajuste() { flag_ = antes_; }
    // A copy would restore the flag a second time, at the end of its own life, so copying is ruled
    // out.
    Ajuste(const Ajuste &) = delete;
    Ajuste &operator=(const Ajuste &) = delete;

private:
    // Held by reference: the flag must outlive the guard. Here it is a member of the window and
    // the guards are locals of its methods.
    bool &flag_;
    bool antes_;
};

} // namespace

// Opens the window for a new delivery (tag 0) or for the stored delivery whose key is the tag.
// When the user declines to discard an entry in progress, it returns the window with its tag and
// contents untouched, so a non-null result does not mean that the requested delivery is on view.
TFrmRealizarEntrega *TFrmRealizarEntrega::abrir(QWidget *owner, int tag)
{
    // The QPointer turns null when the owner destroys the window, so the next request builds a new
    // one instead of using a dangling pointer.
    if (!FrmRealizarEntrega)
        FrmRealizarEntrega = new TFrmRealizarEntrega(owner);
    TFrmRealizarEntrega *w = FrmRealizarEntrega;
    // Opening a stored delivery over an entry that holds packages loses that entry: ask first.
    if (tag != 0 && w->LblNumeroRegistro->text() == QLatin1String("0") && w->TbEtiquetas->rowCount() > 0
        && !DialogService::instance().question(QStringLiteral("Descartar a entrega em andamento?"), QStringLiteral("Atenção!"))) {
        if (w->isVisible())
            w->raise();
        return w;
    }
    // A new delivery asked for while a stored one is on view starts an empty entry; a delivery
    // just recorded stays on show until Novo.
    if (tag == 0 && w->visualizando_)
        w->NovaEntrada();
    // The tag has to be set before show(), because the show step reads it to decide whether a
    // stored delivery must be loaded.
    w->setTag(tag);
    if (!w->isVisible()) {
        w->centralizar();
        w->show(); // the show step runs on the way from hidden to shown
    } else {
        // A window already on screen gets no show event, so the load is run by hand. With tag 0
        // nothing is reloaded, and an entry in progress keeps its type and payment choices.
        if (tag != 0)
            w->acao([w] { w->FormShow(); });
        w->raise();
    }
    w->activateWindow();
    return w;
}

TFrmRealizarEntrega *TFrmRealizarEntrega::instancia()
{
    return FrmRealizarEntrega;
}

// Replaces the printer for the whole process, not for one window; it may be called before any
// window exists.
void TFrmRealizarEntrega::setReceiptPrinter(ReceiptPrinter printer)
{
    impressoraComprovante() = std::move(printer);
}

TFrmRealizarEntrega::TFrmRealizarEntrega(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("FrmRealizarEntrega"));
    // The title bar offers minimise and close but no maximise, in line with the fixed size set
    // below.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Realizar Entrega"));
    setFixedSize(903, 590);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kFundo);
    setPalette(pal);
    // Lets the window itself hold the focus, which BtnConfirmarClick relies on once the entry
    // panel is disabled.
    setFocusPolicy(Qt::StrongFocus);
    setTag(0);
    // The controls must exist before FormCreate and before any show step, since both the handlers
    // and FormShow use them without a null test.
    montarJanela();
    acao([this] { FormCreate(); });
}

TFrmRealizarEntrega::~TFrmRealizarEntrega() = default;

// The delivery asked for in abrir: 0 for a new one, otherwise its Ordem. Unlike the lists, where
// -1 stands for no choice, here 0 is the neutral value.
int TFrmRealizarEntrega::Tag() const
{
    return property("Tag").toInt();
}

void TFrmRealizarEntrega::setTag(int tag)
{
    setProperty("Tag", tag);
}

// Builds the controls and connects them. What belongs to the entry is a child of PnlFundo, so
// disabling that one panel locks the whole entry; the number, Novo and Impressão are children of
// the window and stay usable while a recorded delivery is on show.
void TFrmRealizarEntrega::montarJanela()
{
    PnlFundo = criar<QFrame>(this, QStringLiteral("PnlFundo"));
    PnlFundo->setGeometry(0, 0, 903, 486);

    // Customer.
    Label2 = rotulo(PnlFundo, QStringLiteral("Label2"), QStringLiteral("Cliente"), QRect(16, 8, 300, 22), 16);
    EdtClienteNome = edicaoRotulada(PnlFundo, QStringLiteral("EdtClienteNome"), QStringLiteral("Nome"),
                                    QRect(16, 56, 420, 26), 40);
    maiusculas(EdtClienteNome);
    EdtClienteFone = edicaoRotulada(PnlFundo, QStringLiteral("EdtClienteFone"), QStringLiteral("Fone"),
                                    QRect(452, 56, 220, 26), 25);
    maiusculas(EdtClienteFone);

    // Packages.
    Label3 = rotulo(PnlFundo, QStringLiteral("Label3"), QStringLiteral("Embalagens"), QRect(16, 98, 300, 22), 16);
    Label1 = rotulo(PnlFundo, QStringLiteral("Label1"), QStringLiteral("Tipo"), QRect(16, 126, 250, 16), 12, false);
    LBoxTipo = caixaLista(PnlFundo, QStringLiteral("LBoxTipo"), QRect(16, 144, 250, 330));
    EdtEtiqueta = edicaoRotulada(PnlFundo, QStringLiteral("EdtEtiqueta"), QStringLiteral("Etiqueta"),
                                 QRect(280, 144, 220, 26), 25);
    // Takes digits only, and the edit's limit of 25 still applies. The pattern also matches an
    // empty text, so emptiness is tested when the package is added.
    EdtEtiqueta->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtEtiqueta));
    ImgAdicionar = new PanelButton(QStringLiteral("+"), PnlFundo);
    ImgAdicionar->setObjectName(QStringLiteral("ImgAdicionar"));
    ImgAdicionar->setToolTip(QStringLiteral("Adicioanar"));
    ImgAdicionar->setCaptionFont(QStringLiteral("Tahoma"), 22, true, Qt::white);
    ImgAdicionar->setColor(QColor(0, 128, 64));
    ImgAdicionar->setAlignment(Qt::AlignCenter);
    ImgAdicionar->setGeometry(508, 142, 30, 30);

    TbEtiquetas = new TTbEtiquetas(this);
    TbEtiquetas->setObjectName(QStringLiteral("TbEtiquetas"));
    DBGridEtiquetas = criar<QTableView>(PnlFundo, QStringLiteral("DBGridEtiquetas"));
    DBGridEtiquetas->setModel(TbEtiquetas);
    DBGridEtiquetas->setGeometry(280, 182, 400, 254);
    DBGridEtiquetas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEtiquetas->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEtiquetas->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEtiquetas->verticalHeader()->setDefaultSectionSize(22);
    // The type's key stays in the model for each package but is of no use to the reader of the
    // grid.
    DBGridEtiquetas->setColumnHidden(TTbEtiquetas::Ordem_Tipo, true);
    DBGridEtiquetas->setColumnWidth(TTbEtiquetas::Nome_Tipo, 180);
    DBGridEtiquetas->setColumnWidth(TTbEtiquetas::Valor, 90);
    DBGridEtiquetas->setColumnWidth(TTbEtiquetas::Etiqueta, 90);
    ui::acompanharColunas(DBGridEtiquetas); // 25-digit labels and large prices shown whole

    DBNavigator1 = criar<QWidget>(PnlFundo, QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(280, 442, 160, 30);
    auto *navLayout = new QHBoxLayout(DBNavigator1);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    const struct {
        const char *name;
        const char *glyph;
        const char *hint;
    } botoes[] = {{"First", "|<", "Primeiro"}, {"Prior", "<", "Anterior"}, {"Next", ">", "Próximo"}, {"Last", ">|", "Último"}};
    for (const auto &b : botoes) {
        auto *t = criar<QToolButton>(DBNavigator1, QStringLiteral("DBNavigator1") + QLatin1String(b.name));
        t->setText(QLatin1String(b.glyph));
        t->setToolTip(QString::fromUtf8(b.hint));
        t->setFixedSize(40, 30);
        navLayout->addWidget(t);
        // Copied into the handler by value: b refers to an array local to this method, which is
        // gone by the time a button is clicked.
        const QString nome = QLatin1String(b.name);
        connect(t, &QToolButton::clicked, this, [this, nome] {
            const int n = TbEtiquetas->rowCount();
            if (n == 0)
                return;
            // With no current row this is -1, and the limits below still give a valid row: Prior
            // gives max(0, -2) = 0 and Next gives min(n - 1, 0) = 0. At either end of the grid the
            // current row just stays where it is.
            const int atual = linhaAtual();
            if (nome == QLatin1String("First"))
                irPara(0);
            else if (nome == QLatin1String("Prior"))
                irPara(std::max(0, atual - 1));
            else if (nome == QLatin1String("Next"))
                irPara(std::min(n - 1, atual + 1));
            else
                irPara(n - 1);
        });
    }
    imgExcluir = new PanelButton(QStringLiteral("-"), PnlFundo);
    imgExcluir->setObjectName(QStringLiteral("imgExcluir"));
    imgExcluir->setToolTip(QStringLiteral("Remover"));
    imgExcluir->setCaptionFont(QStringLiteral("Tahoma"), 22, true, Qt::white);
    imgExcluir->setColor(QColor(192, 0, 0));
    imgExcluir->setAlignment(Qt::AlignCenter);
    imgExcluir->setGeometry(450, 442, 30, 30);

    // Summary and payment.
    Label5 = rotulo(PnlFundo, QStringLiteral("Label5"), QStringLiteral("Resumo"), QRect(700, 8, 190, 22), 16);
    Label6 = rotulo(PnlFundo, QStringLiteral("Label6"), QStringLiteral("Total de Etiquetas"), QRect(700, 38, 190, 16),
                    12, false);
    LblTotalEtiquetas = rotulo(PnlFundo, QStringLiteral("LblTotalEtiquetas"), QStringLiteral("0"),
                               QRect(700, 56, 190, 26), 20);
    Label7 = rotulo(PnlFundo, QStringLiteral("Label7"), QStringLiteral("Valor Total"), QRect(700, 90, 190, 16), 12,
                    false);
    LblValorTotal = rotulo(PnlFundo, QStringLiteral("LblValorTotal"), kTotalInicial, QRect(700, 108, 190, 26), 20);
    Label4 = rotulo(PnlFundo, QStringLiteral("Label4"), QStringLiteral("Forma Recebida"), QRect(700, 144, 190, 16), 12,
                    false);
    LBoxFormaRecebimento = caixaLista(PnlFundo, QStringLiteral("LBoxFormaRecebimento"), QRect(700, 162, 188, 200));
    CkBoxReceberNaEntrega = criar<QCheckBox>(PnlFundo, QStringLiteral("CkBoxReceberNaEntrega"));
    CkBoxReceberNaEntrega->setGeometry(700, 372, 20, 24);
    // The check box has no text of its own; this flat button is its caption, and a click on it
    // toggles the box through Label9Click.
    Label9 = new PanelButton(QStringLiteral("Receber na Rota"), PnlFundo);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setBevel(PanelButton::Bevel::None);
    Label9->setColor(QColor());
    Label9->setCaptionFont(QStringLiteral("Tahoma"), 14, true, Qt::white);
    Label9->setGeometry(722, 372, 166, 24);
    BtnConfirmar = criar<QPushButton>(PnlFundo, QStringLiteral("BtnConfirmar"));
    BtnConfirmar->setText(QStringLiteral("Confirmar"));
    BtnConfirmar->setFont(tahoma(16, true));
    BtnConfirmar->setGeometry(700, 418, 188, 48);

    // Outside the entry: the number on show, Novo and Impressão.
    Label8 = rotulo(this, QStringLiteral("Label8"), QStringLiteral("Número do Registro"), QRect(16, 494, 260, 18), 13);
    LblNumeroRegistro = rotulo(this, QStringLiteral("LblNumeroRegistro"), QStringLiteral("0"), QRect(16, 516, 260, 56),
                               32);
    LblNumeroRegistro->setAlignment(Qt::AlignCenter);
    LblNumeroRegistro->setFrameShape(QFrame::Box);
    BtnNovo = criar<QPushButton>(this, QStringLiteral("BtnNovo"));
    BtnNovo->setText(QStringLiteral("Novo ( F5 )"));
    BtnNovo->setFont(tahoma(16, true));
    BtnNovo->setGeometry(520, 520, 170, 48);
    BtnImpressao = criar<QPushButton>(this, QStringLiteral("BtnImpressao"));
    BtnImpressao->setText(QStringLiteral("Impressão"));
    BtnImpressao->setFont(tahoma(16, true));
    BtnImpressao->setGeometry(700, 520, 188, 48);

    setTabOrder(EdtClienteNome, EdtClienteFone);
    setTabOrder(EdtClienteFone, LBoxTipo);
    setTabOrder(LBoxTipo, EdtEtiqueta);

    // Only these four controls are watched, for the Enter key that leads from one to the next and
    // finally adds the package.
    for (QWidget *w : {static_cast<QWidget *>(EdtClienteNome), static_cast<QWidget *>(EdtClienteFone),
                       static_cast<QWidget *>(LBoxTipo), static_cast<QWidget *>(EdtEtiqueta)})
        w->installEventFilter(this);

    // Selection changes made by code under ajustando_ are ignored here. Without the test, clearing
    // or refilling the list would run the click handler and overwrite the tag.
    connect(LBoxTipo, &QListWidget::itemSelectionChanged, this, [this] {
        if (!ajustando_)
            acao([this] { LBoxTipoClick(); });
    });
    connect(LBoxFormaRecebimento, &QListWidget::itemSelectionChanged, this, [this] {
        if (!ajustando_)
            acao([this] { LBoxFormaRecebimentoClick(); });
    });
    // This one does not look at ajustando_: setChecked from code runs the handler as well whenever
    // the state really changes, and it clears the payment choice. Code that sets both must set the
    // box first and the choice afterwards.
    connect(CkBoxReceberNaEntrega, &QCheckBox::toggled, this, [this] { acao([this] { CkBoxReceberNaEntregaClick(); }); });
    connect(Label9, &PanelButton::clicked, this, [this] { acao([this] { Label9Click(); }); });
    connect(ImgAdicionar, &PanelButton::clicked, this, [this] { acao([this] { ImgAdicionarClick(); }); });
    connect(imgExcluir, &PanelButton::clicked, this, [this] { acao([this] { imgExcluirClick(); }); });
    connect(BtnConfirmar, &QPushButton::clicked, this, [this] { acao([this] { BtnConfirmarClick(); }); });
    connect(BtnNovo, &QPushButton::clicked, this, [this] { acao([this] { BtnNovoClick(); }); });
    // "Novo ( F5 )" says its key on the button: it works wherever the focus is in this window.
    auto *atalhoNovo = new QShortcut(QKeySequence(Qt::Key_F5), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(atalhoNovo, &QShortcut::activated, this, [this] { acao([this] { FormKeyDown(Qt::Key_F5); }); });
    connect(BtnImpressao, &QPushButton::clicked, this, [this] { acao([this] { BtnImpressaoClick(); }); });
}

// Places the window's middle on the owner's. For an owner of 1200 x 800 at (0, 0) the centre is
// (599, 399), and taking off half of 903 x 590 gives (148, 104). Without an owner the position is
// left to the system.
void TFrmRealizarEntrega::centralizar()
{
    const QWidget *dono = parentWidget();
    if (!dono)
        return;
    const QRect area = dono->frameGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

// Row of the grid's current package, or -1 when there is none.
int TFrmRealizarEntrega::linhaAtual() const
{
    return DBGridEtiquetas->currentIndex().row();
}

// Makes a row current and ignores one out of range, so callers may pass the -1 that results from
// an empty grid.
void TFrmRealizarEntrega::irPara(int linha)
{
    if (linha < 0 || linha >= TbEtiquetas->rowCount())
        return;
    DBGridEtiquetas->setCurrentIndex(TbEtiquetas->index(linha, TTbEtiquetas::Nome_Tipo));
}

// The common way into the handlers: each runs inside ui::protegido with the application's dialog
// service. A new handler that touches the database should be connected through here like the
// others.
void TFrmRealizarEntrega::acao(const std::function<void()> &handler)
{
    ui::protegido(handler, DialogService::instance());
}

// ---- events -----------------------------------------------------------------------------------

bool TFrmRealizarEntrega::eventFilter(QObject *watched, QEvent *event)
{
    // Enter is consumed after its step has run, so the control does not also act on it; other keys
    // go on to the control as usual.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == EdtClienteNome)
                acao([this, key] { EdtClienteNomeKeyDown(key); });
            else if (watched == EdtClienteFone)
                acao([this, key] { EdtClienteFoneKeyDown(key); });
            else if (watched == LBoxTipo)
                acao([this, key] { LBoxTipoKeyDown(key); });
            else if (watched == EdtEtiqueta)
                acao([this, key] { EdtEtiquetaKeyDown(key); });
            else
                return QWidget::eventFilter(watched, event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmRealizarEntrega::keyPressEvent(QKeyEvent *event)
{
    // Keys typed into a control are not the window's: it sees only those that reach it while no
    // control holds the focus.
    QWidget *foco = focusWidget();
    if (foco && foco != this) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Reached when the window itself has the focus, as after a delivery has been confirmed, or
    // when no widget in it has.
    const int key = event->key();
    acao([this, key] { FormKeyDown(key); });
    event->accept();
}

void TFrmRealizarEntrega::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running the show step for them would reload the lists and drop the type and
    // payment already chosen.
    if (!event->spontaneous())
        acao([this] { FormShow(); });
}

void TFrmRealizarEntrega::EdtClienteNomeKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        EdtClienteFone->setFocus();
}

void TFrmRealizarEntrega::EdtClienteFoneKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        LBoxTipo->setFocus();
}

void TFrmRealizarEntrega::LBoxTipoKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        EdtEtiqueta->setFocus();
}

// A blank label is ignored without a message here, while the add button asks for it. Otherwise
// Enter does exactly what that button does.
void TFrmRealizarEntrega::EdtEtiquetaKeyDown(int key)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !EdtEtiqueta->text().trimmed().isEmpty())
        ImgAdicionarClick();
}

void TFrmRealizarEntrega::FormKeyDown(int key)
{
    if (key == Qt::Key_F5)
        BtnNovoClick();
}

// ---- creation and show step -------------------------------------------------------------------

void TFrmRealizarEntrega::FormCreate()
{
    V_Total = 0;
    // Read once at creation, and again before each print of a numbered delivery.
    Ordem_Ticket_Comprovante = lerTicketComprovante();
}

// Fetches the key of the receipt layout from the general parameters. The condition "1=1" is true
// for every row, so the parameters are read without choosing a particular record.
QString TFrmRealizarEntrega::lerTicketComprovante()
{
    data::TGerais gerais(conexao());
    return gerais.Retorna_O_C_N(conexao(), QStringLiteral("Vantiro_Parametros_Gerais"), QStringLiteral("1=1"),
                                QStringLiteral("Ordem_Ticket_Comprovante"));
}

// Reloads both choice lists and, when the tag names a stored delivery, fills the window with it
// and locks the entry. With tag 0 it stops after the lists: packages and customer of an entry that
// was hidden and shown again remain, but its type and payment method must be chosen again.
void TFrmRealizarEntrega::FormShow()
{
    {
        // Clearing a list with a selection signals a selection change, so the guard covers both
        // lists while their tags go back to -1.
        Ajuste ajuste(ajustando_);
        setTagDe(LBoxTipo, -1);
        LBoxTipo->clear();
        setTagDe(LBoxFormaRecebimento, -1);
        LBoxFormaRecebimento->clear();
    }

    {
        data::Query q(&conexao());
        q.setSql(QStringLiteral(" Select Ordem,Descricao,Valor  From Vantiro_ValoresEncomendas  Where Inativo = 0 "));
        Ajuste ajuste(ajustando_);
        for (q.open(); !q.isEof(); q.next()) {
            const QVariant valor = q.value(QStringLiteral("Valor"));
            const QString descricao = q.value(QStringLiteral("Descricao")).toString();
            // A type without a price is offered at zero instead of being left out.
            const double preco = valor.isNull() ? 0.0 : valor.toDouble();
            auto *item = new QListWidgetItem(descricao + QStringLiteral(" - ") + data::formatMoney(preco, data::MoneyPattern::WithZero));
            item->setData(kChave, q.value(QStringLiteral("Ordem")).toInt());
            item->setData(kDescricao, descricao.trimmed());
            item->setData(kPreco, preco);
            item->setToolTip(item->text());
            LBoxTipo->addItem(item);
        }
        // Leaves no type chosen, so the user has to pick one before a package can be added.
        LBoxTipo->setCurrentRow(-1);
        LBoxTipo->clearSelection();
    }
    {
        data::Query q(&conexao());
        q.setSql(QStringLiteral("Select Ordem, Descricao from Vantiro_FormasPagamento  Where Inativo = 0"));
        Ajuste ajuste(ajustando_);
        for (q.open(); !q.isEof(); q.next()) {
            auto *item = new QListWidgetItem(q.value(QStringLiteral("Descricao")).toString());
            item->setData(kChave, q.value(QStringLiteral("Ordem")).toInt());
            LBoxFormaRecebimento->addItem(item);
        }
        LBoxFormaRecebimento->setCurrentRow(-1);
        LBoxFormaRecebimento->clearSelection();
    }

    if (Tag() == 0)
        return;

    const QString numero = QString::number(Tag());
    LblNumeroRegistro->setText(numero);
    {
        data::Query q(&conexao());
        // The number comes from an int, so the text joined to the statement holds nothing but a
        // whole number.
        q.setSql(QStringLiteral("Select EL.Cliente, EL.Fone, EL.Ordem_FormaPagamento  From Vantiro EL  Where EL.Ordem = ")
                 + numero);
        q.open();
        EdtClienteNome->setText(q.value(QStringLiteral("Cliente")).toString());
        EdtClienteFone->setText(q.value(QStringLiteral("Fone")).toString());
        const QVariant forma = q.value(QStringLiteral("Ordem_FormaPagamento"));
        // A missing payment method becomes 0, kept apart from -1, the value recorded for payment
        // on the route. For -1 the box is checked; for 0 it stays clear.
        const int chave = forma.isNull() ? 0 : forma.toInt();
        // Must come before the payment method is selected: a change of the box runs its handler,
        // which sets the list's tag to -1 and clears the selection.
        CkBoxReceberNaEntrega->setChecked(!forma.isNull() && chave == -1);
        Ajuste ajuste(ajustando_);
        setTagDe(LBoxFormaRecebimento, chave);
        LBoxFormaRecebimento->clearSelection();
        // The list holds active methods only. If the delivery's method has since been deactivated,
        // no row is highlighted, but the tag set above still carries its key.
        for (int i = 0; i < LBoxFormaRecebimento->count(); ++i) {
            if (LBoxFormaRecebimento->item(i)->data(kChave).toInt() == chave) {
                LBoxFormaRecebimento->setCurrentRow(i);
                break;
            }
        }
    }
    {
        data::Query q(&conexao());
        // The type's name comes from the price table but the price from the package's own row, so
        // a later price change does not alter an opened delivery. There is no test of Inativo, so
        // packages of deactivated types are shown too.
        q.setSql(QStringLiteral(" Select  E.Ordem_TipoEncomendas Ordem_Tipo,  V.Descricao Nome_Tipo,  E.Valor,  E.Etiqueta  "
                                "From QN_Principal..Vantiro_Etiquetas E  Inner Join QN_Principal..Vantiro_ValoresEncomendas V  "
                                "On V.Ordem = E.Ordem_TipoEncomendas  Where E.Ordem_Vantiro = ")
                 + numero);
        q.open();
        TbEtiquetas->preencher(q);
        irPara(0);
    }
    // The opened delivery's own count and total.
    V_Total = 0;
    for (const PacoteSaida &p : TbEtiquetas->linhas())
        V_Total += data::readMoney(p.Valor);
    LblTotalEtiquetas->setText(QString::number(TbEtiquetas->rowCount()));
    LblValorTotal->setText(data::formatMoney(V_Total, data::MoneyPattern::CurrencyBare));
    PnlFundo->setEnabled(false);
    // Tells abrir that the contents come from storage, so a later request for a new delivery
    // empties the window. BtnConfirmarClick does not set it, which is why a delivery just recorded
    // stays on show.
    visualizando_ = true;
}

// ---- choices ----------------------------------------------------------------------------------

void TFrmRealizarEntrega::LBoxTipoClick()
{
    const QList<QListWidgetItem *> sel = LBoxTipo->selectedItems();
    setTagDe(LBoxTipo, sel.isEmpty() ? -1 : sel.first()->data(kChave).toInt());
}

// Picking a payment method and collecting on the route exclude each other, so a choice here clears
// the box. An empty selection only resets the tag to -1 and leaves the box as it is.
void TFrmRealizarEntrega::LBoxFormaRecebimentoClick()
{
    const QList<QListWidgetItem *> sel = LBoxFormaRecebimento->selectedItems();
    if (sel.isEmpty()) {
        setTagDe(LBoxFormaRecebimento, -1);
        return;
    }
    // Row and key are taken before the box is cleared, because its handler removes the selection
    // they are read from.
    const int linha = LBoxFormaRecebimento->row(sel.first());
    const int chave = sel.first()->data(kChave).toInt();
    CkBoxReceberNaEntrega->setChecked(false); // its handler clears the choice: made again below
    Ajuste ajuste(ajustando_);
    LBoxFormaRecebimento->setCurrentRow(linha);
    setTagDe(LBoxFormaRecebimento, chave);
}

// Runs on checking and on unchecking alike: either way no payment method stays chosen, so
// unchecking the box leaves the user to pick one before confirming.
void TFrmRealizarEntrega::CkBoxReceberNaEntregaClick()
{
    Ajuste ajuste(ajustando_);
    setTagDe(LBoxFormaRecebimento, -1);
    LBoxFormaRecebimento->clearSelection();
    LBoxFormaRecebimento->setCurrentRow(-1);
}

void TFrmRealizarEntrega::Label9Click()
{
    CkBoxReceberNaEntrega->toggle();
}

// ---- packages ---------------------------------------------------------------------------------

void TFrmRealizarEntrega::ImgAdicionarClick()
{
    auto &dialogos = DialogService::instance();
    if (EdtClienteNome->text().trimmed().isEmpty()) {
        dialogos.plain(QStringLiteral("Informe o cliente !"));
        EdtClienteNome->setFocus();
        return;
    }
    if (EdtClienteFone->text().trimmed().isEmpty()) {
        dialogos.plain(QStringLiteral("Informe o telefone !"));
        EdtClienteFone->setFocus();
        return;
    }
    const QList<QListWidgetItem *> tipos = LBoxTipo->selectedItems();
    if (tipos.isEmpty()) {
        dialogos.plain(QStringLiteral("Informe um tipo !"));
        return;
    }
    const QString etiqueta = EdtEtiqueta->text().trimmed();
    if (etiqueta.isEmpty()) {
        dialogos.plain(QStringLiteral("Informe a etiqueta!"));
        EdtEtiqueta->setFocus();
        return;
    }

    data::TGerais gerais(conexao());
    // "-1" means that no stored package matches the label. Any other answer only asks for
    // confirmation: the user may go on with a label in use.
    const QString emUso = gerais.Retorna_O_C_N(conexao(), QStringLiteral("QN_Principal..Vantiro_Etiquetas"),
                                               condicaoEtiquetaEmUso(etiqueta), QStringLiteral("Ordem"));
    if (emUso != QLatin1String("-1") && !dialogos.question(QStringLiteral("Continuar?"), QStringLiteral("Etiqueta em Uso!")))
        return;

    const QString nomeTipo = tipos.first()->data(kDescricao).toString();
    // Rounded to cents before use, so the row's text and the total are made from the same amount:
    // a price of 7.126 gives 712.6, rounded to 713, and counts as 7.13.
    const double preco = std::round(tipos.first()->data(kPreco).toDouble() * 100) / 100; // as shown
    const QString valor = data::formatMoney(preco, data::MoneyPattern::Bare).trimmed();

    Inserir_Etiqueta(*TbEtiquetas, QString::number(tagDe(LBoxTipo)), nomeTipo, valor, etiqueta);

    V_Total += preco;
    LblValorTotal->setText(data::formatMoney(V_Total, data::MoneyPattern::CurrencyBare));
    LblTotalEtiquetas->setText(QString::number(TbEtiquetas->rowCount()));
    EdtEtiqueta->clear();
    EdtEtiqueta->setFocus();
}

void TFrmRealizarEntrega::Inserir_Etiqueta(TTbEtiquetas &Tb, const QString &Ordem_Tipo, const QString &Nome_Tipo,
                                           const QString &Valor, const QString &Etiqueta)
{
    Tb.inserir(Ordem_Tipo, Nome_Tipo, Valor, Etiqueta);
    // Moves to the last row, where the new package is expected, but only for the table this
    // window's grid shows; another table passed in has no grid here to move.
    if (&Tb == TbEtiquetas)
        irPara(Tb.rowCount() - 1);
}

void TFrmRealizarEntrega::imgExcluirClick()
{
    if (TbEtiquetas->rowCount() == 0) {
        LblValorTotal->setText(kTotalInicial);
        return;
    }
    if (!DialogService::instance().question(QStringLiteral("Confirmar a exclusão?"), QStringLiteral("Atenção!")))
        return;
    int linha = linhaAtual();
    if (linha < 0)
        linha = 0;
    // The price is read before the row is deleted, since afterwards the same index would mean the
    // next package or none.
    const double valor = data::readMoney(TbEtiquetas->linha(linha).Valor);
    V_Total -= valor;
    TbEtiquetas->excluir(linha);
    // Keeps the position where possible: removing row 2 of rows 0 to 2 moves to row 1. After the
    // last package is gone the result is -1, which irPara ignores.
    irPara(std::min(linha, TbEtiquetas->rowCount() - 1));
    LblTotalEtiquetas->setText(QString::number(TbEtiquetas->rowCount()));
    LblValorTotal->setText(data::formatMoney(V_Total, data::MoneyPattern::CurrencyBare));
    EdtEtiqueta->setFocus();
}

// ---- confirming, new entry, printing -----------------------------------------------------------

void TFrmRealizarEntrega::BtnConfirmarClick()
{
    auto &dialogos = DialogService::instance();
    // A name or telephone of blanks only is no name: it would be recorded as a customer.
    if (EdtClienteNome->text().trimmed().isEmpty()) {
        dialogos.plain(QStringLiteral("Informe o cliente !"));
        EdtClienteNome->setFocus();
        return;
    }
    if (EdtClienteFone->text().trimmed().isEmpty()) {
        dialogos.plain(QStringLiteral("Informe o telefone !"));
        EdtClienteFone->setFocus();
        return;
    }
    // A tag of -1 is accepted only with the box checked, and then "-1" itself is what gets
    // recorded as the payment method. FormShow reads the same value back to check the box.
    if (tagDe(LBoxFormaRecebimento) == -1 && !CkBoxReceberNaEntrega->isChecked()) {
        dialogos.plain(QStringLiteral("Selecione a forma de recebimento !"));
        LBoxFormaRecebimento->setFocus();
        return;
    }
    if (TbEtiquetas->rowCount() == 0)
        return;
    // A delivery on show is stored already: it is never written a second time.
    if (LblNumeroRegistro->text() != QLatin1String("0"))
        return;

    // If writing throws, the lines below do not run: the entry stays open with its packages, and
    // nothing is printed.
    Gravar_Saida(*TbEtiquetas, EdtClienteNome->text(), EdtClienteFone->text(),
                 QString::number(tagDe(LBoxFormaRecebimento)));
    PnlFundo->setEnabled(false);
    setFocus(); // no control of the disabled entry keeps it: the window's own keys apply
    // The number is already on the label at this point, and the print step takes it from there.
    BtnImpressaoClick();
}

void TFrmRealizarEntrega::Gravar_Saida(TTbEtiquetas &Tb, const QString &Cliente, const QString &Fone,
                                       const QString &Ordem_Rec)
{
    // The delivery and its packages are written in one transaction: on failure nothing is stored
    // and the number on show stays "0".
    const int numero = gravarSaida(conexao(), Tb.linhas(), Cliente, Fone, Ordem_Rec);
    // Set only after the write has returned. From here on the entry counts as recorded: it can be
    // printed, and a second confirmation does nothing.
    LblNumeroRegistro->setText(QString::number(numero));
}

void TFrmRealizarEntrega::BtnNovoClick()
{
    if (!DialogService::instance().question(QStringLiteral("Confirmar a ação?"), QStringLiteral("Atenção!")))
        return;
    NovaEntrada();
}

// Empties the window for a new delivery without asking; abrir and BtnNovoClick settle beforehand
// whether that is wanted. Number, packages, shown figures and V_Total are reset together, since
// later additions build on V_Total rather than on the rows.
void TFrmRealizarEntrega::NovaEntrada()
{
    visualizando_ = false;
    LblNumeroRegistro->setText(QStringLiteral("0"));
    // Enabled before the focus is given to the customer's name at the end, because a control in a
    // disabled panel cannot take it.
    PnlFundo->setEnabled(true);
    TbEtiquetas->esvaziar();
    LblTotalEtiquetas->setText(QStringLiteral("0"));
    LblValorTotal->setText(kTotalInicial);
    V_Total = 0;
    EdtClienteNome->clear();
    EdtClienteFone->clear();
    {
        // The selections are cleared under the guard, so the handlers do not run and both tags are
        // set by hand.
        Ajuste ajuste(ajustando_);
        LBoxTipo->clearSelection();
        LBoxTipo->setCurrentRow(-1);
        LBoxFormaRecebimento->clearSelection();
        LBoxFormaRecebimento->setCurrentRow(-1);
        setTagDe(LBoxTipo, -1);
        setTagDe(LBoxFormaRecebimento, -1);
    }
    CkBoxReceberNaEntrega->setChecked(false);
    EdtClienteNome->setFocus();
}

void TFrmRealizarEntrega::BtnImpressaoClick()
{
    // The choice made on the "Parametros" tab is read at every print, so a new choice counts at
    // once, without starting the application again.
    if (LblNumeroRegistro->text() != QLatin1String("0"))
        Ordem_Ticket_Comprovante = lerTicketComprovante();
    if (LblNumeroRegistro->text() != QLatin1String("0") && !Ordem_Ticket_Comprovante.isEmpty())
        Impressao(Ordem_Ticket_Comprovante, LblNumeroRegistro->text());
}

// Loads the layout stored for the ticket and passes it, with both keys, to the installed printer.
// A layout that is missing or marked as deleted ends the step without a message.
void TFrmRealizarEntrega::Impressao(const QString &Ordem_Ticket, const QString &Ordem_Registro)
{
    data::Query q(&conexao());
    q.setSql(QStringLiteral("Select template From rb_item  where deleted is null and item_id = ") + Ordem_Ticket);
    q.open();
    if (q.isEof())
        return;
    const QByteArray layout = q.value(QStringLiteral("template")).toByteArray();
    q.close();
    // No printer may have been installed; in that case the layout is read but nothing is printed.
    if (const ReceiptPrinter &imprimir = impressoraComprovante())
        imprimir(Ordem_Ticket, Ordem_Registro, layout);
}

} // namespace vantiro::deliveries
