// The package value and payment method registers, driven through their real widgets on a connected
// main window. Cases that both registers share run as rows of one data table over their differences.
#include "mainwindowfixture.h"

#include "data/resultmodel.h"
#include "deliveries/frmcadastro.h"
#include "ui/panelbutton.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <functional>

using namespace vantiro;
using namespace vantiro::deliveries;
using app::test::MainWindowFixture;
using ui::DialogService;

namespace {

// What the tests need to know of each register.
struct Registro {
    // Becomes the data row's name and, in duplicateRefused_data, the prefix of row names such as
    // "valores same", so a failing run tells which register it was.
    const char *nome;
    // Returns the base class pointer so that both windows fit one table. Calling it again with the
    // same owner must give back the existing window, which singleInstanceKeptWhileHidden checks.
    std::function<TFrmCadastro *(QWidget *)> abrir;
    QString tabela;
    // True where the table has a Valor column and the window has EdtValor. The tests branch on it,
    // or on EdtValor being null, before touching a value.
    bool temValor;
    // listaAtiva runs it as it stands, so its Inativo = 0 condition is what makes a deactivated
    // record drop out of the result.
    QString listaAtivos; // the list that the delivery screens load
    QString caption;
    // The one button of the maximize and minimize pair that the title bar has; windowAndControls
    // requires the other one to be absent.
    Qt::WindowType botaoTitulo;
    // Field names in the model's column order with the hidden columns left out. The comparison is
    // of whole lists, so the order counts.
    QStringList colunasVisiveis;
    // Pixel widths, parallel to colunasVisiveis: the first width belongs to the first visible
    // column.
    QList<int> larguras;
    // The change statements as the server must receive them.
    std::function<QString(const QString &desc, const QString &valor)> incluir;
    // The key goes unquoted into the Where clause, so a save in edit mode changes exactly the row
    // whose Ordem is chave.
    std::function<QString(const QString &desc, const QString &valor, int chave)> alterar;
    QString inativar; // + key
    QString ativar;   // + key
    // A new record adds "Descricao ='X'"; a record being edited also adds " and Ordem <> key", so
    // that it does not collide with itself.
    QString duplicado; // + condition
};

// Makes an SQL string literal by doubling the inner quotes: D'OESTE becomes 'D''OESTE'. The text
// is copied first because replace() changes the string in place.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The statements are compared as whole strings, so leading, double and trailing blanks are part of
// the expectation and must not be tidied. The order matters too: deletion_data and the value tests
// refer to the registers by index, 0 for valores and 1 for formas.
const Registro kRegistros[] = {
    {"valores",
     [](QWidget *o) -> TFrmCadastro * { return TFrmCadastrarValoresEntregas::abrir(o); },
     QStringLiteral("Vantiro_ValoresEncomendas"),
     true,
     QStringLiteral(" Select Ordem,Descricao,Valor  From Vantiro_ValoresEncomendas  Where Inativo = 0 "),
     QStringLiteral("Cadastrar Valores das Entregas"),
     Qt::WindowMaximizeButtonHint,
     {QStringLiteral("Descricao"), QStringLiteral("Valor")},
     {280, 120},
     [](const QString &d, const QString &v) {
         // The value goes in as quoted text with a decimal point, as in '1234.5', and the server
         // converts it to the column's type. The callers pass it already in that form.
         return QStringLiteral(" Insert into Vantiro_ValoresEncomendas(Descricao,Valor)  Values(") + quoted(d)
              + QStringLiteral(",") + quoted(v) + QStringLiteral(")");
     },
     [](const QString &d, const QString &v, int k) {
         return QStringLiteral("Update Vantiro_ValoresEncomendas  Set Descricao = ") + quoted(d)
              + QStringLiteral(", Valor = ") + quoted(v) + QStringLiteral(" where Ordem = ") + QString::number(k);
     },
     QStringLiteral(" Update Vantiro_ValoresEncomendas set Inativo = 1  Where Ordem = "),
     QStringLiteral(" Update Vantiro_ValoresEncomendas set Inativo = 0  Where Ordem = "),
     QStringLiteral(" Set DateFormat dmy;  Select  Ordem Campo From  Vantiro_ValoresEncomendas Where ")},
    {"formas",
     [](QWidget *o) -> TFrmCadastro * { return TFrmCadastrarFormasRecebimento::abrir(o); },
     QStringLiteral("Vantiro_FormasPagamento"),
     false,
     QStringLiteral("Select Ordem, Descricao from Vantiro_FormasPagamento  Where Inativo = 0"),
     QStringLiteral("Cadastrar Formas de Recebimento"),
     Qt::WindowMinimizeButtonHint,
     {QStringLiteral("Descricao")},
     {400},
     [](const QString &d, const QString &) {
         // The value parameter has no name because this table has no Valor column; it is there so
         // that both registers share one signature.
         return QStringLiteral(" Insert into Vantiro_FormasPagamento(Descricao)  Values(") + quoted(d) + QStringLiteral(")");
     },
     [](const QString &d, const QString &, int k) {
         return QStringLiteral("Update Vantiro_FormasPagamento  Set Descricao = ") + quoted(d)
              + QStringLiteral(" where Ordem = ") + QString::number(k);
     },
     QStringLiteral(" Update Vantiro_FormasPagamento set Inativo = 1  Where Ordem = "),
     QStringLiteral(" Update Vantiro_FormasPagamento set Inativo = 0 Where Ordem = "),
     QStringLiteral(" Set DateFormat dmy;  Select  Ordem Campo From  Vantiro_FormasPagamento Where ")},
};

// Called by the _data function of each test that runs once per register. The column holds the
// index into kRegistros that registro() fetches, and the bound 2 must follow the number of entries
// there, as must the loop in duplicateRefused_data.
void linhaPorRegistro()
{
    QTest::addColumn<int>("registro");
    for (int r = 0; r < 2; ++r)
        QTest::newRow(kRegistros[r].nome) << r;
}

// The position is in the widget's own coordinates. Going through a mouse event rather than calling
// a slot also exercises the widget's own click handling.
void clicar(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Replaces the content of the edits through key events, so upper casing and filtering apply as
// they do for a user. Where EdtValor is null the value is dropped, which lets shared tests pass
// one for both registers.
void digitar(TFrmCadastro *w, const QString &descricao, const QString &valor)
{
    w->EdtDescricao->clear();
    QTest::keyClicks(w->EdtDescricao, descricao);
    if (w->EdtValor) {
        w->EdtValor->clear();
        QTest::keyClicks(w->EdtValor, valor);
    }
}

// Looks through the window's data set, not the database, for an exact and case-sensitive match.
// Returns the first matching row, or -1 when there is none.
int linhaDe(TFrmCadastro *w, const QString &descricao)
{
    for (int r = 0; r < w->Registros->rowCount(); ++r)
        if (w->Registros->value(r, QStringLiteral("Descricao")).toString() == descricao)
            return r;
    return -1;
}

// Clicks the grid's cell of the record's description, as the clerk picks a record.
void escolher(TFrmCadastro *w, const QString &descricao)
{
    // The row found in Registros is used unchanged as the model's row, so the grid must keep the
    // order of the data set. A failing check returns from this helper alone; the caller goes on
    // with the test already marked as failed.
    const int linha = linhaDe(w, descricao);
    QVERIFY2(linha >= 0, qPrintable(descricao));
    const QModelIndex i = w->ModeloGrade->index(linha, w->ModeloGrade->coluna(QStringLiteral("Descricao")));
    const QRect r = w->DBGridRegistros->visualRect(i);
    // visualRect() gives an invalid rectangle for a hidden cell, and a click at its centre would
    // land somewhere unrelated.
    QVERIFY(r.isValid());
    // visualRect() is in viewport coordinates, so the click has to go to the viewport and not to
    // the table view, whose headers would shift the position.
    QTest::mouseClick(w->DBGridRegistros->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(w->DBGridRegistros->currentIndex().row(), linha);
}

// Types the text character by character, as key events carrying each character (any code).
void teclar(QWidget *w, const QString &texto)
{
    // QTest::keyClicks narrows each character to Latin-1, which would lose characters such as the
    // euro sign. Building the events by hand keeps the full character in the event's text.
    for (QChar c : texto) {
        // Qt's key codes for ASCII letters are those of the capitals, so 'a' gives the code of 'A'
        // while the text stays 'a'. Characters from 128 up have no such code here and go as
        // Key_unknown, recognisable by their text alone.
        const int key = c.unicode() < 128 ? QChar(c).toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        // sendEvent() delivers before it returns, so the event may live on the stack and each
        // character is handled before the next one is sent.
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Asks the model for the colour of the description cell, which stands for the whole row. The model
// hands it out as a brush, hence the detour through QBrush.
QColor corDaLinha(TFrmCadastro *w, const QString &descricao)
{
    const int linha = linhaDe(w, descricao);
    const QModelIndex i = w->ModeloGrade->index(linha, w->ModeloGrade->coluna(QStringLiteral("Descricao")));
    return w->ModeloGrade->data(i, Qt::ForegroundRole).value<QBrush>().color();
}

} // namespace

// Each test row gets a fresh fixture from init(). The usual course is abrir(), then semear() and a
// click on NavAtualizar to bring records in, tomarEnviados() to drop the batches so far, the
// action under test, and finally checks of the batches, the message boxes, the stored rows and the
// window, in whatever order suits the case.
class TestCadastros : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;
    QStringList enviados; // batches sent since the last take

    // The register of the current data row.
    static const Registro &registro()
    {
        // QFETCH declares a local int that hides the function's own name, so the index below is
        // the data row's value. It works in a static function because Qt Test keeps the current
        // row globally, but the running test must have a column called "registro".
        QFETCH(int, registro);
        return kRegistros[registro];
    }

    // Starts the main window on a provisioned instance and opens the register.
    TFrmCadastro *abrir(const Registro &r)
    {
        // The configuration has to exist before the main window starts. Boxes and batches from the
        // start and from the window's first read are thrown away at the end, so a test sees what
        // its own actions cause.
        f->writeConfig();
        f->start();
        f->takeBoxes();
        TFrmCadastro *w = r.abrir(&f->window());
        enviados.clear();
        return w;
    }

    // Reading also empties the list, so two calls in a row split the batches by action. Tests call
    // it just before an action to discard the traces of seeding and refreshing.
    QStringList tomarEnviados()
    {
        QStringList s = enviados;
        enviados.clear();
        return s;
    }

    // Reads the key from the database and not from the window. toInt() gives 0 for a result that
    // is not a number, so the tests take a value above 0 as proof that the record exists.
    int chaveDe(const Registro &r, const QString &descricao)
    {
        return f->scalar(QStringLiteral("Select Ordem From ") + r.tabela + QStringLiteral(" Where Descricao = ")
                         + quoted(descricao)).toInt();
    }

    // Runs a query of its own through the fixture, apart from the window's data set, so it shows
    // what is stored rather than what the window holds. The descriptions come in the order the
    // server returns them.
    QStringList listaAtiva(const Registro &r)
    {
        QStringList nomes;
        data::Query q(&f->look());
        q.setSql(r.listaAtivos);
        for (q.open(); !q.isEof(); q.next())
            nomes << q.value(QStringLiteral("Descricao")).toString();
        return nomes;
    }

    // Inserts behind the window's back: the record does not appear in Registros until the
    // navigator's refresh is clicked, and the description is not forced to upper case. The value
    // is pasted in unquoted, so it must be an SQL number such as 12.5, with a point.
    void semear(const Registro &r, const QString &descricao, const QString &valor = QStringLiteral("10"))
    {
        if (r.temValor)
            f->exec(QStringLiteral("Insert into ") + r.tabela + QStringLiteral("(Descricao, Valor) Values (")
                    + quoted(descricao) + QStringLiteral(",") + valor + QStringLiteral(")"));
        else
            f->exec(QStringLiteral("Insert into ") + r.tabela + QStringLiteral("(Descricao) Values (") + quoted(descricao)
                    + QStringLiteral(")"));
    }

private slots:
    // Runs before each data row. The observer captures this and records each batch that the data
    // layer reports, the fixture's own ones included if they pass there.
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        data::setStatementObserver([this](const QString &sql) { enviados << sql; });
    }
    void cleanup()
    {
        // The observer goes first, so that nothing sent while the fixture is torn down is still
        // recorded. Destroying the fixture then takes the main window along, and the next row
        // starts with a new one.
        data::setStatementObserver({});
        f.reset();
    }

    void windowAndControls_data() { linhaPorRegistro(); }
    void windowAndControls()
    {
        const Registro &r = registro();
        TFrmCadastro *w = nullptr;
        VT_TRY(w = abrir(r));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), r.caption);
        QCOMPARE(w->parentWidget(), static_cast<QWidget *>(&f->window()));
        QVERIFY(w->isVisible());
        QVERIFY(!w->isModal());
        QVERIFY(w->windowFlags().testFlag(r.botaoTitulo));
        QVERIFY(w->windowFlags().testFlag(Qt::WindowSystemMenuHint));
        // The member of the pair that the register must not have: maximize for formas, minimize
        // for valores.
        const Qt::WindowType outro =
            r.botaoTitulo == Qt::WindowMaximizeButtonHint ? Qt::WindowMinimizeButtonHint : Qt::WindowMaximizeButtonHint;
        QVERIFY(!w->windowFlags().testFlag(outro));
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(w->minimumSize(), w->maximumSize());

        // Compares presence with the flag in both directions: the edit must exist for valores and
        // must be missing for formas. The lookups here go by object name, so renaming a widget
        // breaks them.
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("EdtValor")) != nullptr, r.temValor);
        for (const char *nome : {"EdtDescricao", "PnlLimpar", "ImgLimpar", "DBGridRegistros", "DBNavDespesa", "imgGravar",
                                 "ImgEditar", "ImgDesabilitar", "ImgHabilitar", "imgExcluir"})
            QVERIFY2(w->findChild<QWidget *>(QString::fromLatin1(nome)), nome);
        // The clearing panel sits inside the last edit of the row.
        QCOMPARE(w->PnlLimpar->parentWidget(), r.temValor ? w->EdtValor : w->EdtDescricao);
        QCOMPARE(w->EdtDescricao->maxLength(), 25);

        const QList<QPair<ui::PanelButton *, QString>> dicas = {
            {w->imgGravar, QStringLiteral("Gravar")},     {w->ImgEditar, QStringLiteral("Editar")},
            {w->ImgDesabilitar, QStringLiteral("Inativar")}, {w->ImgHabilitar, QStringLiteral("Ativar")},
            {w->imgExcluir, QStringLiteral("Excluir")},   {w->ImgLimpar, QStringLiteral("Limpar")}};
        for (const auto &[img, dica] : dicas) {
            QCOMPARE(img->toolTip(), dica);
            QCOMPARE(img->cursor().shape(), Qt::PointingHandCursor);
            QVERIFY(!img->pixmap().isNull());
        }
        // On an empty register the window offers Inativar. The two images share one rectangle, so
        // exactly one of them may be visible at a time; isVisibleTo() asks about the widget's own
        // state within the window.
        QVERIFY(w->ImgDesabilitar->isVisibleTo(w));
        QVERIFY(!w->ImgHabilitar->isVisibleTo(w));
        QCOMPARE(w->ImgHabilitar->geometry(), w->ImgDesabilitar->geometry());

        QTableView *grade = w->DBGridRegistros;
        QCOMPARE(grade->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(grade->font().pixelSize(), 21);
        QCOMPARE(grade->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(grade->editTriggers(), QAbstractItemView::NoEditTriggers);
        QStringList visiveis;
        QList<int> larguras;
        // Model columns and data set fields run in parallel, so index c names the field of grid
        // column c. Hidden columns are skipped, and names and widths are collected in step.
        for (int c = 0; c < w->ModeloGrade->columnCount(); ++c)
            if (!grade->isColumnHidden(c)) {
                visiveis << w->Registros->fields()[c].name;
                larguras << grade->columnWidth(c);
            }
        QCOMPARE(visiveis, r.colunasVisiveis);
        QCOMPARE(larguras, r.larguras);
        const int cDesc = w->ModeloGrade->coluna(QStringLiteral("Descricao"));
        // The field name has no accents but the title shown to the user does, so the header cannot
        // simply repeat the field name.
        QCOMPARE(w->ModeloGrade->headerData(cDesc, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
        QVERIFY(w->ModeloGrade->headerData(cDesc, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        if (r.temValor)
            QCOMPARE(w->ModeloGrade->headerData(w->ModeloGrade->coluna(QStringLiteral("Valor")), Qt::Horizontal).toString(),
                     QStringLiteral("Valor"));

        for (const char *nome : {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbRefresh"})
            QVERIFY2(w->DBNavDespesa->findChild<QToolButton *>(QString::fromLatin1(nome)), nome);
    }

    // The row numbers beside the grid are shown whole, also when the last rows, read as the
    // grid is scrolled, need one digit more.
    void rowNumbersShownWhole_data() { linhaPorRegistro(); }
    void rowNumbersShownWhole()
    {
        const Registro &r = registro();
        QStringList linhas;
        // 105 rows take the row numbers from two digits to three. Both placeholders get the same
        // number: row 7 becomes ('TIPO 7', 7) for valores and ('TIPO 7') for formas.
        for (int i = 1; i <= 105; ++i)
            linhas << (r.temValor ? QStringLiteral("('TIPO %1', %1)").arg(i) : QStringLiteral("('TIPO %1')").arg(i));
        // abrir() is not used here because the rows must be stored before the window opens; its
        // first read then finds them without a refresh.
        VT_TRY(f->writeConfig());
        VT_TRY(f->start());
        VT_TRY(f->exec(QStringLiteral("Insert into ") + r.tabela + (r.temValor ? QStringLiteral("(Descricao, Valor)") : QStringLiteral("(Descricao)"))
                       + QStringLiteral(" Values ") + linhas.join(QLatin1Char(','))));
        f->takeBoxes();
        TFrmCadastro *w = r.abrir(&f->window());
        // Widths are measured below, so the window must be on screen with its layout done.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QHeaderView *numeros = w->DBGridRegistros->verticalHeader();
        QVERIFY(numeros->isVisible());
        // Tells whether number n fits the vertical header in its current font, with 4 pixels to
        // spare beyond the text.
        const auto cabe = [&](int n) {
            const int texto = numeros->fontMetrics().horizontalAdvance(QString::number(n));
            return numeros->width() >= texto + 4;
        };
        // Checks the rows read so far, whose count may still be below 105, before jumping to the
        // end makes the numbers longer.
        QVERIFY2(cabe(w->ModeloGrade->rowCount()), qPrintable(QString::number(numeros->width())));
        clicar(w->NavUltimo); // reads to the end: 105 rows
        QCOMPARE(w->ModeloGrade->rowCount(), 105);
        QVERIFY2(cabe(105), qPrintable(QString::number(numeros->width())));
        // The grid still shows the description whole beside the wider numbers.
        const int cDesc = w->ModeloGrade->coluna(QStringLiteral("Descricao"));
        QVERIFY(w->DBGridRegistros->columnWidth(cDesc)
                >= w->DBGridRegistros->fontMetrics().horizontalAdvance(QStringLiteral("TIPO 105")));
    }

    // Created once; closing hides it with its content, and the next request shows the same window
    // without reading the register again.
    void singleInstanceKeptWhileHidden_data() { linhaPorRegistro(); }
    void singleInstanceKeptWhileHidden()
    {
        const Registro &r = registro();
        TFrmCadastro *w = nullptr;
        VT_TRY(w = abrir(r));
        // A mark left in the edit, to prove further down that the hidden window kept its content.
        QTest::keyClicks(w->EdtDescricao, QStringLiteral("MEIO"));
        QVERIFY(w->close());
        QVERIFY(!w->isVisible());
        // Stored while the window is hidden. A reread on showing would turn the row count into 1,
        // so the 0 expected below, together with the empty batch list, shows that nothing was
        // read.
        VT_TRY(semear(r, QStringLiteral("OUTRO")));
        tomarEnviados();
        TFrmCadastro *denovo = r.abrir(&f->window());
        QCOMPARE(denovo, w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->EdtDescricao->text(), QStringLiteral("MEIO"));
        QCOMPARE(w->Registros->rowCount(), 0);
        QVERIFY(tomarEnviados().isEmpty());
        // The navigator's refresh reads it again.
        clicar(w->NavAtualizar);
        QCOMPARE(w->Registros->rowCount(), 1);
        QCOMPARE(f->window().findChildren<TFrmCadastro *>().size(), 1);
    }

    void saveInsertsAndRereads_data() { linhaPorRegistro(); }
    void saveInsertsAndRereads()
    {
        const Registro &r = registro();
        TFrmCadastro *w = nullptr;
        VT_TRY(w = abrir(r));
        // The value passes through four forms: typed as 1.234,5, kept by the edit as 1234,5
        // because the point is filtered out, sent as 1234.5, and shown in the grid as R$ 1.234,50.
        digitar(w, QStringLiteral("sedex"), QStringLiteral("1.234,5"));
        QCOMPARE(w->EdtDescricao->text(), QStringLiteral("SEDEX")); // always upper case
        clicar(w->imgGravar);

        QCOMPARE(f->takeBoxes(), QStringList());
        const QString valor = r.temValor ? QStringLiteral("1234.5") : QString();
        // A save sends exactly three batches in this order: the search for a duplicate, the insert
        // and the reread of the register. Taking them before count() and scalar() keeps the
        // checks' own queries out of the comparison.
        QCOMPARE(tomarEnviados(), (QStringList{r.duplicado + QStringLiteral("Descricao ='SEDEX'"),
                                               r.incluir(QStringLiteral("SEDEX"), valor),
                                               QStringLiteral("Select * From ") + r.tabela + QStringLiteral(" ")}));
        VT_TRY(QCOMPARE(f->count(r.tabela), 1));
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Inativo From ") + r.tabela).toBool(), false));
        if (r.temValor)
            VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Valor From ") + r.tabela).toDouble(), 1234.5));
        QCOMPARE(w->Registros->rowCount(), 1);
        QCOMPARE(w->Registros->value(0, QStringLiteral("Descricao")).toString(), QStringLiteral("SEDEX"));
        QVERIFY(w->EdtDescricao->text().isEmpty());
        if (w->EdtValor)
            QVERIFY(w->EdtValor->text().isEmpty());
        // A tag of 0 means that no record is being edited, so the next save inserts.
        QCOMPARE(w->tagDescricao(), 0);
        if (r.temValor)
            QCOMPARE(w->ModeloGrade->data(w->ModeloGrade->index(0, w->ModeloGrade->coluna(QStringLiteral("Valor"))))
                         .toString(),
                     QStringLiteral("R$ 1.234,50"));
    }

    // Enter moves from the description to the value and saves from the last edit; with an empty
    // edit it does nothing.
    void enterKeys_data() { linhaPorRegistro(); }
    void enterKeys()
    {
        const Registro &r = registro();
        TFrmCadastro *w = nullptr;
        VT_TRY(w = abrir(r));
        // QApplication::focusWidget() gives meaningful answers only while the window is active, so
        // the focus checks below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w->EdtDescricao, Qt::Key_Return);
        QVERIFY(tomarEnviados().isEmpty());

        QTest::keyClicks(w->EdtDescricao, QStringLiteral("PIX"));
        if (r.temValor) {
            // The focus is set explicitly because key events sent straight to a widget do not give
            // it the focus, and the move to EdtValor could not be told apart otherwise.
            w->EdtDescricao->setFocus();
            QTest::keyClick(w->EdtDescricao, Qt::Key_Return);
            QVERIFY(tomarEnviados().isEmpty()); // only moved on
            QCOMPARE(QApplication::focusWidget(), w->EdtValor);
            QTest::keyClick(w->EdtValor, Qt::Key_Return);
            QVERIFY(tomarEnviados().isEmpty()); // the value is still empty
            QTest::keyClicks(w->EdtValor, QStringLiteral("8"));
            // Key_Enter is the key of the numeric pad, while Key_Return was used above; both must
            // save.
            QTest::keyClick(w->EdtValor, Qt::Key_Enter);
        } else {
            QTest::keyClick(w->EdtDescricao, Qt::Key_Return);
        }
        VT_TRY(QCOMPARE(f->count(r.tabela), 1));
        VT_TRY(QCOMPARE(chaveDe(r, QStringLiteral("PIX")) > 0, true));
        QVERIFY(w->EdtDescricao->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w->EdtDescricao); // ready for the next record

        // A refused duplicate sends the focus back to the description.
        QTest::keyClicks(w->EdtDescricao, QStringLiteral("PIX"));
        if (r.temValor) {
            // The value differs from the stored 8, so the refusal rests on the description alone.
            QTest::keyClicks(w->EdtValor, QStringLiteral("9"));
            w->EdtValor->setFocus();
            QTest::keyClick(w->EdtValor, Qt::Key_Return);
        } else {
            QTest::keyClick(w->EdtDescricao, Qt::Key_Return);
        }
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("plain: Registro existente!")});
        QCOMPARE(QApplication::focusWidget(), w->EdtDescricao);
    }

    void duplicateRefused_data()
    {
        QTest::addColumn<int>("registro");
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("digitado");
        for (int r = 0; r < 2; ++r) {
            const QByteArray n = kRegistros[r].nome;
            QTest::newRow(n + " same") << r << QStringLiteral("DINHEIRO") << QStringLiteral("DINHEIRO");
            // The edit keeps the blanks, but the search is made with the trimmed text, so
            // "DINHEIRO   " looks for 'DINHEIRO'.
            QTest::newRow(n + " trailing blanks") << r << QStringLiteral("DINHEIRO") << QStringLiteral("DINHEIRO   ");
            QTest::newRow(n + " leading blank") << r << QStringLiteral("DINHEIRO") << QStringLiteral(" DINHEIRO");
            // The stored text has mixed case because semear() bypasses the edit. The search
            // carries DINHEIRO unchanged, so finding Dinheiro relies on the server comparing
            // without regard to case.
            QTest::newRow(n + " other case") << r << QStringLiteral("Dinheiro") << QStringLiteral("DINHEIRO");
            QTest::newRow(n + " with quote") << r << QStringLiteral("D'OESTE") << QStringLiteral("D'OESTE");
        }
    }
    void duplicateRefused()
    {
        const Registro &r = registro();
        QFETCH(QString, guardado);
        QFETCH(QString, digitado);
        TFrmCadastro *w = nullptr;
        VT_TRY(w = abrir(r));
        VT_TRY(semear(r, guardado));
        // The refresh makes the window show the seeded record; its batches are then dropped, so
        // the list below holds what the save sends. A refused save must stop after the search,
        // with no insert.
        clicar(w->NavAtualizar);
        tomarEnviados();

        digitar(w, digitado, QStringLiteral("5"));
        clicar(w->imgGravar);
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("plain: Registro existente!")});
        // The description is compared without the blanks around it.
        QCOMPARE(tomarEnviados(), QStringList{r.duplicado + QStringLiteral("Descricao =") + quoted(digitado.trimmed())});
        VT_TRY(QCOMPARE(f->count(r.tabela), 1));
        QCOMPARE(w->EdtDescricao->text(), digitado); // kept for correction
        if (w->EdtValor)
            QCOMPARE(w->EdtValor->text(), QStringLiteral("5"));
    }

    // Editar loads the record; saving it under its own description changes it in place, while
    // taking another record's description is refused.
    void editKeepsDescription_data() { linhaPorRegistro(); }
    void editKeepsDescription()
    {
        const Registro &r = registro();
        TFrmCadastro *w = nullptr;
        VT_TRY(w = abrir(r));
        VT_TRY(semear(r, QStringLiteral("CAIXA P"), QStringLiteral("12.5")));
        VT_TRY(semear(r, QStringLiteral("CAIXA G"), QStringLiteral("30")));
        clicar(w->NavAtualizar);
        // The key is taken now because the later renames change the description, and the key is
        // what must stay the same.
        const int chave = chaveDe(r, QStringLiteral("CAIXA P"));

        escolher(w, QStringLiteral("CAIXA P"));
        clicar(w->ImgEditar);
        QCOMPARE(w->tagDescricao(), chave);
        QCOMPARE(w->EdtDescricao->text(), QStringLiteral("CAIXA P"));
        if (w->EdtValor) {
            // Editar shows the stored 12.5 with a comma and without the R$ of the grid, a form
            // that the edit's own filter would accept again.
            QCOMPARE(w->EdtValor->text(), QStringLiteral("12,5"));
            w->EdtValor->clear();
            QTest::keyClicks(w->EdtValor, QStringLiteral("15,75"));
        }
        tomarEnviados();
        clicar(w->imgGravar);
        QCOMPARE(f->takeBoxes(), QStringList());
        const QString valor = r.temValor ? QStringLiteral("15.75") : QString();
        // Only the first two batches are compared; what follows them after a successful save is
        // left open here. The "Ordem <> key" part leaves the record itself out of the search, so
        // saving CAIXA P under its own name is not a duplicate.
        QCOMPARE(tomarEnviados().mid(0, 2),
                 (QStringList{r.duplicado + QStringLiteral("Descricao ='CAIXA P' and Ordem <> ") + QString::number(chave),
                              r.alterar(QStringLiteral("CAIXA P"), valor, chave)}));
        VT_TRY(QCOMPARE(f->count(r.tabela), 2));
        if (r.temValor)
            VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Valor From ") + r.tabela + QStringLiteral(" Where Ordem = ")
                                      + QString::number(chave)).toDouble(), 15.75));
        QCOMPARE(w->tagDescricao(), 0);

        // Renaming it to the other record's description is refused.
        escolher(w, QStringLiteral("CAIXA P"));
        clicar(w->ImgEditar);
        digitar(w, QStringLiteral("CAIXA G"), QStringLiteral("1"));
        clicar(w->imgGravar);
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("plain: Registro existente!")});
        // The refusal keeps edit mode, so the next save still updates this key instead of
        // inserting a third record.
        QCOMPARE(w->tagDescricao(), chave);
        // ... and to a new one is taken, under the same key.
        digitar(w, QStringLiteral("CAIXA M"), QStringLiteral("20"));
        clicar(w->imgGravar);
        QCOMPARE(f->takeBoxes(), QStringList());
        VT_TRY(QCOMPARE(chaveDe(r, QStringLiteral("CAIXA M")), chave));
        VT_TRY(QCOMPARE(f->count(r.tabela), 2));
    }

    void editThenClearInserts_data() { linhaPorRegistro(); }
    void editThenClearInserts()
    {
        const Registro &r = registro();
        TFrmCadastro *w = nullptr;
        VT_TRY(w = abrir(r));
        VT_TRY(semear(r, QStringLiteral("BOLETO")));
        clicar(w->NavAtualizar);
        // No row is picked first: the single record has to be the current one after the refresh.
        clicar(w->ImgEditar);
        QVERIFY(w->tagDescricao() != 0);
        // Clearing must reset the tag as well as the edits. If the key stayed, the save below
        // would rename BOLETO to CHEQUE and the count would remain 1.
        clicar(w->ImgLimpar);
        QCOMPARE(w->tagDescricao(), 0);
        QVERIFY(w->EdtDescricao->text().isEmpty());
        if (w->EdtValor)
            QVERIFY(w->EdtValor->text().isEmpty());
        digitar(w, QStringLiteral("CHEQUE"), QStringLiteral("3"));
        clicar(w->imgGravar);
        VT_TRY(QCOMPARE(f->count(r.tabela), 2));
        VT_TRY(QVERIFY(chaveDe(r, QStringLiteral("BOLETO")) > 0));
        VT_TRY(QVERIFY(chaveDe(r, QStringLiteral("CHEQUE")) > 0));
    }

    // A referenced record cannot be deleted; an unreferenced one is deleted after Yes only.
    void deletion_data()
    {
        // Each row gives the register's index, an SQL batch that sets up the reference, if any,
        // and whether the record then counts as in use.
        QTest::addColumn<int>("registro");
        QTest::addColumn<QString>("referencia"); // batch that refers to the record; %1 = its key
        QTest::addColumn<bool>("emUso");
        QTest::newRow("valores unused") << 0 << QString() << false;
        QTest::newRow("valores used by a package")
            << 0 << QStringLiteral("Insert into Vantiro_Etiquetas(Ordem_Vantiro, Etiqueta, Valor, Ordem_TipoEncomendas) "
                                   "Values (1, '100', 10, %1)")
            << true;
        // The package refers to a key 1000 above the record's own, so the mere presence of
        // packages must not block the deletion.
        QTest::newRow("valores, package of another type")
            << 0 << QStringLiteral("Insert into Vantiro_Etiquetas(Ordem_TipoEncomendas) Values (%1 + 1000)") << false;
        QTest::newRow("formas unused") << 1 << QString() << false;
        QTest::newRow("formas paid at the counter")
            << 1 << QStringLiteral("Insert into Vantiro(Cliente, Fone, Ordem_FormaPagamento, Data_Hora_Recebimento) "
                                   "Values ('ANA', '1', %1, GetDate())")
            << true;
        // The order is first stored with -1 and then given the real key. The Update needs no Where
        // because the test's batch creates the one order it is meant for.
        QTest::newRow("formas collected later on the route")
            << 1 << QStringLiteral("Insert into Vantiro(Cliente, Fone, Ordem_FormaPagamento) Values ('ANA', '1', -1); "
                                   "Update Vantiro Set Ordem_FormaPagamento = %1, Data_Hora_Recebimento = GetDate()")
            << true;
        // The stored -1 is not the key of the record, so the record counts as unused and may be
        // deleted.
        QTest::newRow("formas, route delivery not yet collected")
            << 1 << QStringLiteral("Insert into Vantiro(Cliente, Fone, Ordem_FormaPagamento) Values ('ANA', '1', -1)")
            << false;
    }
    void deletion()
    {
        const Registro &r = registro();
        QFETCH(QString, referencia);
        QFETCH(bool, emUso);
        TFrmCadastro *w = nullptr;
        VT_TRY(w = abrir(r));
        // A second record beside the target shows that the deletion hits the picked row and not
        // simply the first one.
        VT_TRY(semear(r, QStringLiteral("PRIMEIRO")));
        VT_TRY(semear(r, QStringLiteral("ALVO")));
        const int chave = chaveDe(r, QStringLiteral("ALVO"));
        if (!referencia.isEmpty())
            VT_TRY(f->exec(referencia.replace(QStringLiteral("%1"), QString::number(chave))));
        clicar(w->NavAtualizar);
        escolher(w, QStringLiteral("ALVO"));

        if (emUso) {
            // The Yes is queued although no question is expected: if the window did ask, the
            // deletion would go through and both the box and the count checks would fail.
            DialogService::instance().queueAnswer(QStringLiteral("Yes"));
            clicar(w->imgExcluir);
            QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("plain: Registro em uso, permitido apenas inativar!")});
            VT_TRY(QCOMPARE(f->count(r.tabela), 2));
            // Deactivating stays possible.
            clicar(w->ImgDesabilitar);
            VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Inativo From ") + r.tabela + QStringLiteral(" Where Ordem = ")
                                      + QString::number(chave)).toBool(), true));
            return;
        }
        // Refusing comes first, since the same record is needed again for the confirmed deletion.
        DialogService::instance().queueAnswer(QStringLiteral("No"));
        clicar(w->imgExcluir);
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("question: Confirmar a exclusão?")});
        VT_TRY(QCOMPARE(f->count(r.tabela), 2));

        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        clicar(w->imgExcluir);
        // The box is inspected before takeBoxes() below takes it away. The size of 1 holds because
        // the question answered with No was already taken above.
        QCOMPARE(DialogService::instance().shown().size(), size_t(1));
        QCOMPARE(DialogService::instance().shown().front().caption, QStringLiteral("Atenção!"));
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("question: Confirmar a exclusão?")});
        VT_TRY(QCOMPARE(f->count(r.tabela), 1));
        VT_TRY(QCOMPARE(chaveDe(r, QStringLiteral("PRIMEIRO")) > 0, true));
        QCOMPARE(w->Registros->rowCount(), 1);
        QCOMPARE(linhaDe(w, QStringLiteral("ALVO")), -1);
    }

    // Inativar and Ativar switch the offered image, the row's colour and the record's presence in
    // the lists of the delivery screens.
    void deactivateAndReactivate_data() { linhaPorRegistro(); }
    void deactivateAndReactivate()
    {
        const Registro &r = registro();
        TFrmCadastro *w = nullptr;
        VT_TRY(w = abrir(r));
        VT_TRY(semear(r, QStringLiteral("VALE")));
        VT_TRY(semear(r, QStringLiteral("CARTAO")));
        clicar(w->NavAtualizar);
        const int chave = chaveDe(r, QStringLiteral("VALE"));
        // Both records start active, so this fixes the colour that the later changes are measured
        // against.
        QCOMPARE(corDaLinha(w, QStringLiteral("VALE")), TModeloRegistros::CorAtivo);
        QStringList ativos;
        VT_TRY(ativos = listaAtiva(r));
        QVERIFY(ativos.contains(QStringLiteral("VALE")));

        escolher(w, QStringLiteral("VALE"));
        tomarEnviados();
        clicar(w->ImgDesabilitar);
        // The change statement must be the first batch; later ones are not compared. value(0)
        // gives an empty string if nothing was sent, so the comparison fails instead of crashing.
        QCOMPARE(tomarEnviados().value(0), r.inativar + QString::number(chave));
        QVERIFY(w->ImgHabilitar->isVisibleTo(w));
        QVERIFY(!w->ImgDesabilitar->isVisibleTo(w));
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Inativo From ") + r.tabela + QStringLiteral(" Where Ordem = ")
                                  + QString::number(chave)).toBool(), true));
        QCOMPARE(corDaLinha(w, QStringLiteral("VALE")), TModeloRegistros::CorInativo);
        QCOMPARE(corDaLinha(w, QStringLiteral("CARTAO")), TModeloRegistros::CorAtivo);
        QCOMPARE(w->Registros->rowCount(), 2); // stays in the register
        VT_TRY(ativos = listaAtiva(r));
        // The whole list is compared: VALE must be gone and CARTAO must be the one record left.
        QCOMPARE(ativos, QStringList{QStringLiteral("CARTAO")});

        // Picking a record offers the action that fits it.
        escolher(w, QStringLiteral("CARTAO"));
        QVERIFY(w->ImgDesabilitar->isVisibleTo(w));
        QVERIFY(!w->ImgHabilitar->isVisibleTo(w));
        escolher(w, QStringLiteral("VALE"));
        QVERIFY(w->ImgHabilitar->isVisibleTo(w));
        QVERIFY(!w->ImgDesabilitar->isVisibleTo(w));

        tomarEnviados();
        clicar(w->ImgHabilitar);
        // Picking CARTAO and then VALE again has made VALE the current record, so the statement
        // must carry its key.
        QCOMPARE(tomarEnviados().value(0), r.ativar + QString::number(chave));
        QVERIFY(w->ImgDesabilitar->isVisibleTo(w));
        QVERIFY(!w->ImgHabilitar->isVisibleTo(w));
        QCOMPARE(corDaLinha(w, QStringLiteral("VALE")), TModeloRegistros::CorAtivo);
        VT_TRY(ativos = listaAtiva(r));
        QVERIFY(ativos.contains(QStringLiteral("VALE")));
        QCOMPARE(f->takeBoxes(), QStringList());
    }

    // With nothing in the register the record actions do nothing at all.
    void emptyRegisterActionsDoNothing_data() { linhaPorRegistro(); }
    void emptyRegisterActionsDoNothing()
    {
        const Registro &r = registro();
        TFrmCadastro *w = nullptr;
        VT_TRY(w = abrir(r));
        // A mark in the edit: had Editar loaded anything, this text would have been replaced.
        QTest::keyClicks(w->EdtDescricao, QStringLiteral("X"));
        // With a Yes waiting, a wrongly shown deletion question would be confirmed and leave both
        // a box and a batch behind.
        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        // ImgHabilitar is clicked even though it is hidden at this point, so its handler too must
        // cope with a register without a current record.
        for (ui::PanelButton *img : {w->ImgEditar, w->imgExcluir, w->ImgDesabilitar, w->ImgHabilitar})
            clicar(img);
        QVERIFY(tomarEnviados().isEmpty());
        QCOMPARE(f->takeBoxes(), QStringList());
        QCOMPARE(w->tagDescricao(), 0);
        QCOMPARE(w->EdtDescricao->text(), QStringLiteral("X"));
        QVERIFY(w->ImgDesabilitar->isVisibleTo(w));
        QVERIFY(!w->ImgHabilitar->isVisibleTo(w));
        // Saving with an empty edit does nothing either.
        w->EdtDescricao->clear();
        clicar(w->imgGravar);
        QVERIFY(tomarEnviados().isEmpty());
    }

    void quotesStoredIntact_data() { linhaPorRegistro(); }
    void quotesStoredIntact()
    {
        const Registro &r = registro();
        TFrmCadastro *w = nullptr;
        VT_TRY(w = abrir(r));
        // Holds a single quote, which has to be doubled in the statement, and double quotes, which
        // must pass unchanged. With 17 characters it stays within the edit's limit of 25.
        const QString nome = QStringLiteral("D'AVILA \"EXPRESS\"");
        digitar(w, nome, QStringLiteral("7"));
        clicar(w->imgGravar);
        QCOMPARE(f->takeBoxes(), QStringList());
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Descricao From ") + r.tabela).toString(), nome));
        QCOMPARE(w->Registros->value(0, QStringLiteral("Descricao")).toString(), nome);
        // Editing it back reads it intact.
        clicar(w->ImgEditar);
        QCOMPARE(w->EdtDescricao->text(), nome);
    }

    // The value edit takes digits and the comma only, typed or pasted.
    void valueEditFilter_data()
    {
        // Each row gives the raw input and what the edit must keep. The same pair serves for
        // typing and for pasting.
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("digits and comma") << QStringLiteral("12,5") << QStringLiteral("12,5");
        // The point is dropped, not turned into a comma: 1.234,50 becomes 1234,50 and keeps its
        // value.
        QTest::newRow("dot") << QStringLiteral("1.234,50") << QStringLiteral("1234,50");
        QTest::newRow("letters") << QStringLiteral("1a2B") << QStringLiteral("12");
        QTest::newRow("quotes and signs") << QStringLiteral("'3\"-+ 4") << QStringLiteral("34");
        // The second character is a full-width six, which Unicode counts as a digit. It must be
        // refused too, so a filter built on QChar::isDigit() would fail this row.
        QTest::newRow("beyond 255") << QStringLiteral("5€６7") << QStringLiteral("57");
    }
    void valueEditFilter()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, esperado);
        TFrmCadastro *w = nullptr;
        // The test runs on valores, the register that has EdtValor.
        VT_TRY(w = abrir(kRegistros[0]));
        teclar(w->EdtValor, entrada);
        QCOMPARE(w->EdtValor->text(), esperado);
        // Backspace must get past the filter although it is neither a digit nor a comma: 12,5
        // becomes "12,".
        QTest::keyClick(w->EdtValor, Qt::Key_Backspace);
        QCOMPARE(w->EdtValor->text(), esperado.chopped(1));

        w->EdtValor->clear();
        // Pasting inserts the whole text at once without a key event for each character, so a
        // filter on key presses alone would let it through.
        QApplication::clipboard()->setText(entrada);
        QTest::keyClick(w->EdtValor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->EdtValor->text(), esperado);
    }

    // The typed 12,5 is sent as 12.5. The cast to text on the server gives 12.50, which shows how
    // the column itself holds the value, something a comparison as double would hide.
    void valueStoredAsMoney()
    {
        TFrmCadastro *w = nullptr;
        VT_TRY(w = abrir(kRegistros[0]));
        digitar(w, QStringLiteral("ENVELOPE"), QStringLiteral("12,5"));
        clicar(w->imgGravar);
        QCOMPARE(f->takeBoxes(), QStringList());
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Cast(Valor As Varchar(20)) From Vantiro_ValoresEncomendas"))
                            .toString(),
                        QStringLiteral("12.50")));
    }

    // A value text with two commas is refused by the server; nothing is stored and the edits stay.
    void twoCommasFailAtTheServer()
    {
        TFrmCadastro *w = nullptr;
        VT_TRY(w = abrir(kRegistros[0]));
        // The server's own words for the statement that the window sends.
        QString conversao;
        // Sends the statement that the window is expected to build from 1,2,3 and keeps the
        // server's message. Taking the text at run time spares the test from depending on the
        // server's language or wording.
        try {
            f->exec(kRegistros[0].incluir(QStringLiteral("PACOTE"), QStringLiteral("1.2.3")));
        } catch (const data::DbError &e) {
            conversao = e.message();
        }
        // An empty message would mean that the server accepted the value, and the comparison of
        // the boxes below would have nothing to go by.
        QVERIFY(!conversao.isEmpty());

        // The filter lets any number of commas through, and each one becomes a point on the way to
        // the server, which then refuses 1.2.3.
        digitar(w, QStringLiteral("PACOTE"), QStringLiteral("1,2,3"));
        clicar(w->imgGravar);
        // ExecuteQry's box, then the default error report with the server's message.
        QCOMPARE(f->takeBoxes(), (QStringList{QStringLiteral("error: Erro: ") + conversao, QStringLiteral("error: ") + conversao}));
        // Also covers the direct statement sent at the start of the test: neither attempt may
        // leave a row behind.
        VT_TRY(QCOMPARE(f->count(QStringLiteral("Vantiro_ValoresEncomendas")), 0));
        QCOMPARE(w->EdtDescricao->text(), QStringLiteral("PACOTE"));
        QCOMPARE(w->EdtValor->text(), QStringLiteral("1,2,3"));
        QCOMPARE(w->tagDescricao(), 0);
    }
};

// Creates the QApplication that the widgets need and runs the private slots as tests. The moc file
// is included below because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestCadastros)
#include "test_cadastros.moc"
