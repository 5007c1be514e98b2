// The main window: its layout, the connect sequence on a fresh and on a provisioned instance,
// reconnecting, failures, the receipt layout choice and the window's keys and buttons.
#include "mainwindowfixture.h"

#include "data/applock.h"
#include "deliveries/frmcadastro.h"
#include "deliveries/frmrealizarentrega.h"
#include "reports/printroutines.h"
#include "reports/shipped.h"
#include "ui/panelbutton.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

using namespace vantiro;
using namespace vantiro::app;
using app::test::MainWindowFixture;
using ui::PanelButton;

namespace {

// Expected colours of PnlConectarBase. Green is what the tests find after a connect sequence that
// ran to its end, orange after one that failed at any of the points tested here. They are compared
// for exact equality, so a changed shade in the window has to be changed here too.
const QColor kOrange(255, 176, 98);
const QColor kGreen(17, 174, 0);

// Builds an SQL string literal by doubling the apostrophes inside the text and then wrapping it in
// single ones, so O'Neil becomes 'O''Neil'.
QString quoted(const QString &text)
{
    // The replacement edits a string in place, so it works on a copy of the constant argument.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The statements of the schema builder and the connect sequence, as they reach the server.
QString presence(const QString &table)
{
    // The leading blank and the double blank before WHERE are part of the expected text.
    // secondStartOnlyLooksUp compares whole strings, so tidying the spacing here makes it fail.
    return QStringLiteral(" SELECT * FROM QN_Principal..SYSOBJECTS  WHERE XTYPE = 'U' AND ID = OBJECT_ID(") + quoted(table) +
           QLatin1Char(')');
}
// Reads the time recorded for one table. In the expected sequence it directly follows the presence
// query of the same table.
QString stampQuery(const QString &table)
{
    return QStringLiteral(" Set DateFormat dmy;  Select Data_Hora From QN_Atualizacoes_Tabelas  Where Tabela = ")
         + quoted(table);
}
// Unlike presence, this look-up names no database, so it is answered for whichever database is
// current on the connection.
QString tableLookUp(const QString &table)
{
    return QStringLiteral(" Select * From SYSOBJECTS  Where XTYPE = 'U' and ID = OBJECT_ID(") + quoted(table) + QLatin1Char(')');
}
QString columnLookUp(const QString &table, const QString &column)
{
    // Seven pieces joined by line feeds, with the trailing blanks kept because the text is
    // compared exactly. The table name comes back as a string literal used as alias, and the
    // column name ends up both as an alias and, through quoted, in the last condition, for example
    // and co.name = 'Tabela'.
    return QStringList{QStringLiteral("select tb.name as ") + quoted(table) + QStringLiteral(","),
                       QStringLiteral(" co.name as '") + column + QStringLiteral("' "),
                       QStringLiteral("from syscolumns as co "),
                       QStringLiteral("inner join "),
                       QStringLiteral("sysobjects as tb on (tb.id=co.id) "),
                       QStringLiteral("where tb.id = OBJECT_ID(") + quoted(table) + QLatin1Char(')'),
                       QStringLiteral(" and co.name = ") + quoted(column)}
        .join(QLatin1Char('\n'));
}
// A guarded insert: the name appears once in the existence test and once in the values, so sending
// the statement on each connect leaves a single root folder of that name.
QString folderStatement(const QString &name)
{
    return QStringLiteral(" IF Not Exists (Select * From rb_folder  Where parent_id = 0 and folder_name = ")
         + quoted(name) + QStringLiteral(")  Insert Into rb_folder  (parent_id,folder_name) Values (0,") + quoted(name)
         + QStringLiteral(")");
}

// Inserts the parameter row when the table has none. The receipt number comes from a subquery for
// the lowest item_id of a layout with that name which is not deleted; with no such layout, Min
// yields NULL and the row is still inserted.
const QString kParameterRow = QStringLiteral(
    " If not Exists (Select Ordem FROM    QN_Principal..Vantiro_Parametros_Gerais ) Insert Into "
    "QN_Principal..Vantiro_Parametros_Gerais   (UltimaEtiqueta, Ordem_Ticket_Comprovante) "
    " Select 0, (Select Min(i.item_id) From QN_Principal..rb_item i Inner Join QN_Principal..rb_folder f "
    " On f.folder_id = i.folder_id Where f.folder_id > 0 and f.folder_name = 'App_Vantiro' "
    " and i.item_name = 'Comprovante de Entrega' and i.deleted is null)");
// Lists the layouts offered in the receipt combo box. The join needs a folder with a positive
// number, so an item whose folder_id is -2 drops out, which is what receiptLayoutChoice relies on
// for its recycled layout.
const QString kReceiptLayouts = QStringLiteral(
    " Select item_id, item_name From  QN_Principal..rb_folder, QN_Principal..rb_item  Where "
    "rb_item.folder_id = rb_folder.folder_id  and rb_folder.folder_id > 0 and folder_name = 'App_Vantiro'");
// The blank at the end belongs to the expected statement.
const QString kReadParameters = QStringLiteral("Select * From QN_Principal..Vantiro_Parametros_Gerais ");

// The order counts: secondStartOnlyLooksUp expects the presence and stamp queries table by table
// in this sequence. Together with rb_field these five names make up the six stamp rows that other
// tests count.
const QStringList kApplicationTables = {
    QStringLiteral("Vantiro_Parametros_Gerais"), QStringLiteral("Vantiro_ValoresEncomendas"),
    QStringLiteral("Vantiro_FormasPagamento"), QStringLiteral("Vantiro"), QStringLiteral("Vantiro_Etiquetas"),
};

// Names of the layouts that ship into `folder`.
QStringList shippedInto(const QString &folder)
{
    // Derived from the shipped list itself, so adding a layout to the program does not require a
    // new number in the tests that use this.
    QStringList names;
    for (const reports::ShippedLayout &l : reports::shippedLayouts())
        if (l.folder == folder)
            names << l.name;
    return names;
}

// Finds a control by object name and type anywhere below the window. A null result can mean a
// wrong name or a control of another class; the warning puts the name in the log, which a bare
// failed check would not show.
template <typename W>
W *control(TFrmPrincipal &w, const QString &name)
{
    auto *c = w.findChild<W *>(name);
    if (!c)
        qWarning("no control %s", qPrintable(name));
    return c;
}

} // namespace

// Each test function, and each data row of one, gets its own fixture through init and cleanup. A
// test can therefore drop tables or break the configuration without affecting the next. The usual
// path is to start the window, provoke something with a click or key, and then look at the boxes,
// the signals and the database.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;

    // Starts on a provisioned instance, with the boxes of the first start already taken.
    TFrmPrincipal &startProvisioned()
    {
        // The file has to exist before the start. Without it the window writes a default file and
        // opens it, which is the case missingConfigurationIsWrittenAndOpened covers.
        f->writeConfig();
        TFrmPrincipal &w = f->start();
        // Taking the boxes here removes the message about the created database, so that tests can
        // later demand an empty list and mean their own actions.
        f->takeBoxes();
        return w;
    }

private slots:
    // Qt Test calls this before every test function and data row, and cleanup after each one even
    // when a check has failed, so a fixture is released before the next is built.
    void init() { f = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f.reset(); }

    void windowFrame()
    {
        TFrmPrincipal &w = startProvisioned();
        QCOMPARE(w.windowTitle(), QStringLiteral("Vantiro v2.2.0.0"));
        QCOMPARE(w.size(), QSize(868, 571));
        // Equal minimum and maximum sizes are what make the window fixed; the missing maximise
        // button goes with that.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QCOMPARE(w.font().family(), QStringLiteral("Tahoma"));
        // A font sized in points reports -1 here, so this also establishes that the size was set
        // in pixels.
        QCOMPARE(w.font().pixelSize(), 11);

        auto *tabs = control<QTabWidget>(w, QStringLiteral("PgCtrlAbas"));
        QVERIFY(tabs);
        QCOMPARE(tabs->geometry(), QRect(3, 3, 862, 565));
        // Names and captions run in parallel, in tab order. Other tests select tabs by number, 0
        // for Movimentação, 3 for Cadastros Básico and 4 for Parametros, so reordering the tabs
        // affects them as well.
        const QStringList names = {QStringLiteral("TabMovimentacao"), QStringLiteral("TabSheet2"),
                                   QStringLiteral("TabImpressão"), QStringLiteral("TabSheet1"), QStringLiteral("v")};
        const QStringList captions = {QStringLiteral("Movimentação"), QStringLiteral("Consultrar Entregas"),
                                      QStringLiteral("Impressão de Etiquetas"), QStringLiteral("Cadastros Básico"),
                                      QStringLiteral("Parametros")};
        QCOMPARE(tabs->count(), names.size());
        // The count check above returns from the test on a mismatch, which keeps the index inside
        // both lists.
        for (int i = 0; i < tabs->count(); ++i) {
            QCOMPARE(tabs->widget(i)->objectName(), names[i]);
            QCOMPARE(tabs->tabText(i), captions[i]);
        }
        QCOMPARE(tabs->currentIndex(), 0);

        QCOMPARE(control<QDateEdit>(w, QStringLiteral("Dt1"))->date(), QDate::currentDate());
        QCOMPARE(control<QDateEdit>(w, QStringLiteral("Dt2"))->date(), QDate::currentDate());
        // isVisible would be false for any control of a window that is not on screen. isVisibleTo
        // asks instead whether the panel would appear if the window were shown, so it tells a
        // hidden panel from a hidden window.
        QVERIFY(!control<QWidget>(w, QStringLiteral("PnlImpressao"))->isVisibleTo(&w));
        QCOMPARE(control<QWidget>(w, QStringLiteral("Panel1"))->palette().color(QPalette::Window), QColor(Qt::white));
    }

    void controlsSitWhereTheLayoutPutsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        // Positions are relative to the parent widget, so a rectangle has a meaning only together
        // with the parent column.
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");

        // Fills one row and uses the control's name as the row name. Names are decoded as UTF-8
        // because the parent TabImpressão has an accented letter. Leaving out the caption gives an
        // empty string, which skips the text check for labels.
        auto row = [](const char *name, const char *parent, QRect r, const QString &caption = QString()) {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(parent) << r << caption;
        };
        row("PnlRealizarEntrega", "Panel1", QRect(610, 8, 216, 40), QStringLiteral("Realizar Entrega ( F3 )"));
        row("PnlConectarBase", "Panel1", QRect(760, 499, 78, 25), QStringLiteral("Conectar"));
        row("Image3", "Panel1", QRect(136, 204, 589, 325));
        row("Image5", "Panel1", QRect(8, 16, 32, 32));
        row("PnlFundoImpressaoEtq", "TabImpressão", QRect(600, 24, 177, 214));
        row("EdtUltimaEtiqueta", "PnlFundoImpressaoEtq", QRect(9, 39, 152, 27));
        row("Image2", "PnlFundoImpressaoEtq", QRect(137, 73, 24, 24));
        row("EdtGerar", "PnlFundoImpressaoEtq", QRect(9, 125, 154, 27));
        row("PnlImpressaoEtiqueta", "PnlFundoImpressaoEtq", QRect(35, 170, 105, 32), QStringLiteral("Impressão"));
        row("Panel3", "TabSheet1", QRect(234, 90, 165, 108), QStringLiteral("Valores das Encomendas"));
        row("Panel2", "TabSheet1", QRect(512, 90, 165, 108), QStringLiteral("Formas de Recebimento"));
        row("Button1", "v", QRect(24, 24, 145, 25), QStringLiteral("Comandos no Banco"));
        row("GroupBox1", "v", QRect(24, 72, 257, 54), QStringLiteral("Ticket Comprovante de Entrega"));
    }

    void controlsSitWhereTheLayoutPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);

        TFrmPrincipal &w = startProvisioned();
        QWidget *c = control<QWidget>(w, name);
        QVERIFY(c);
        // The parent is checked before the rectangle, since the same numbers under another parent
        // would be another place in the window.
        QCOMPARE(c->parentWidget()->objectName(), parent);
        QCOMPARE(c->geometry(), geometry);
        // The caption sits in a different property for each kind of control, so the casts pick the
        // right one. A label with an empty expected caption is left alone, while a push button or
        // group box is compared whatever the row holds.
        if (auto *label = qobject_cast<QLabel *>(c); label && !caption.isEmpty())
            QCOMPARE(label->text(), caption);
        if (auto *button = qobject_cast<QPushButton *>(c))
            QCOMPARE(button->text(), caption);
        if (auto *group = qobject_cast<QGroupBox *>(c))
            QCOMPARE(group->title(), caption);
    }

    void firstStartProvisionsTheDatabase()
    {
        f->writeConfig();
        TFrmPrincipal &w = f->start();

        // The text before the colon is the kind of box and the rest its message. Comparing the
        // whole list also shows that the first start raises no second box.
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("confirmation: Base QN_Principal criada com sucesso!")});
        QVERIFY(w.conectado());
        QCOMPARE(w.PnlConectarBase->color(), kGreen);

        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Count(*) From sys.databases Where name = 'QN_Principal'")).toInt(), 1));
        // Five application tables plus rb_field. The report tables share the one stamp under
        // rb_field, so rb_folder or rb_item have no row of their own. Six rows in total and one
        // per name below rule out both duplicates and unexpected names.
        VT_TRY(QCOMPARE(f->count(QStringLiteral("QN_Atualizacoes_Tabelas")), 6));
        for (const QString &table : kApplicationTables + QStringList{QStringLiteral("rb_field")})
            VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Count(*) From QN_Atualizacoes_Tabelas Where Tabela = ")
                                      + quoted(table)).toInt(), 1));
        VT_TRY(QCOMPARE(f->count(QStringLiteral("Vantiro_Parametros_Gerais")), 1));
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select UltimaEtiqueta From Vantiro_Parametros_Gerais")).toInt(), 0));
        // The shipped receipt is chosen with the new parameter row: receipts print out of the box.
        int recibo = 0;
        VT_TRY(recibo = f->scalar(QStringLiteral("Select i.item_id From rb_item i, rb_folder p Where p.folder_id = i.folder_id "
                                                 "and p.folder_name = 'App_Vantiro' and i.item_name = 'Comprovante de Entrega'")).toInt());
        // toInt gives 0 for a missing value. Without this check, a missing layout and an empty
        // choice in the parameter row would compare as 0 and 0 and pass.
        QVERIFY(recibo > 0);
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Ordem_Ticket_Comprovante From Vantiro_Parametros_Gerais")).toInt(), recibo));
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Count(*) From rb_folder Where parent_id = 0 and folder_name "
                                                 "in ('App_Vantiro','App_VantiroRel')")).toInt(), 2));

        QCOMPARE(w.EdtUltimaEtiqueta->text(), QStringLiteral("0"));
        // The empty entry and the layouts shipped into "App_Vantiro".
        QCOMPARE(w.CBoxTicketComprovanteEntrega->count(), 1 + shippedInto(QStringLiteral("App_Vantiro")).size());
        QCOMPARE(w.CBoxTicketComprovanteEntrega->currentText(), QStringLiteral("Comprovante de Entrega"));
        // The entry carries the item_id as its data, so the selection is verified by number and
        // not just by a name that two layouts could share.
        QCOMPARE(w.CBoxTicketComprovanteEntrega->currentData().toInt(), recibo);

        // The report module follows the shared connection without opening.
        const data::Connection &reports = f->dm().UniConnection1;
        QCOMPARE(reports.server(), data::Conexao->server());
        QCOMPARE(reports.userName(), data::Conexao->userName());
        QCOMPARE(reports.password(), data::Conexao->password());
        // database() is the configured name and can be read while the connection is closed, as the
        // next check shows; currentDatabase() below is read from the shared connection, which is
        // open.
        QCOMPARE(reports.database(), QStringLiteral("QN_Principal"));
        QVERIFY(!reports.isConnected());
        QCOMPARE(data::Conexao->currentDatabase(), QStringLiteral("QN_Principal"));
        // The configuration file was already there, so the start had no reason to open it for the
        // user.
        QVERIFY(f->opened.isEmpty());
    }

    void secondStartOnlyLooksUp()
    {
        f->writeConfig();
        f->start();
        // The first start has done the creating. Stopping ends it, and the next start meets the
        // same database, which is the situation this test needs.
        f->stop();
        f->takeBoxes();

        QStringList sent;
        // Installed after the first start so that the creating statements are not recorded. The
        // observer holds a reference to the local list and is therefore removed again right after
        // the second start.
        data::setStatementObserver([&sent](const QString &sql) { sent << sql; });
        TFrmPrincipal &w = f->start();
        data::setStatementObserver({});
        // The day's copy runs on its own connection and thread (looking for today's copy); what
        // is checked here is the connect sequence.
        sent.removeIf([](const QString &sql) {
            // Matching on words takes the copy's statements out wherever they fell between the
            // others, and the remaining ones keep their order.
            return sql.contains(QLatin1String("CopiaDiaria")) || sql.contains(QLatin1String("BACKUP"))
                || sql.contains(QLatin1String("RESTORE"));
        });

        // The expected order from end to end: take the lock, find the database, check the stamp
        // table and its two columns, check the report stamp, ensure the folders, check the
        // application tables, then handle the parameters. The lock statement comes first and its
        // release last, so the other steps lie between them.
        QStringList expected = {
            data::AppLock::takeStatement(QStringLiteral("Vantiro.Conectar"), 60000),
            QStringLiteral(" SELECT name FROM sys.databases Where name = 'QN_Principal'"),
            tableLookUp(QStringLiteral("QN_Atualizacoes_Tabelas")),
            columnLookUp(QStringLiteral("QN_Atualizacoes_Tabelas"), QStringLiteral("Tabela")),
            columnLookUp(QStringLiteral("QN_Atualizacoes_Tabelas"), QStringLiteral("Data_Hora")),
            presence(QStringLiteral("rb_field")),
            stampQuery(QStringLiteral("rb_field")),
            folderStatement(QStringLiteral("App_Vantiro")),
            folderStatement(QStringLiteral("App_VantiroRel")),
        };
        // The shipped layouts went in with the first start only.
        for (const QString &table : kApplicationTables)
            expected << presence(table) << stampQuery(table);
        // The parameter row is ensured before it is read, so the read finds a row even on a new
        // database. The layouts are fetched before the parameters, whose stored number refers to
        // one of them.
        expected << kParameterRow << kReceiptLayouts << kReadParameters
                 << data::AppLock::releaseStatement(QStringLiteral("Vantiro.Conectar"));
        // Comparing the lists as a whole catches an added, a missing and a reordered statement
        // alike.
        QCOMPARE(sent, expected);

        QVERIFY(w.conectado());
        QVERIFY(f->takeBoxes().isEmpty());
        QCOMPARE(w.EdtUltimaEtiqueta->text(), QStringLiteral("0"));
    }

    void reconnectingCreatesNothingMore()
    {
        TFrmPrincipal &w = startProvisioned();
        QDateTime stamped;
        // The latest stamp serves as a marker: if a reconnect recorded a table again, the maximum
        // would move past this value.
        VT_TRY(stamped = f->scalar(QStringLiteral("Select Max(Data_Hora) From QN_Atualizacoes_Tabelas")).toDateTime());

        // Two clicks, so that a step which is harmless once but adds something on a repeat also
        // shows in the counts below.
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);

        QVERIFY(w.conectado());
        QVERIFY(f->takeBoxes().isEmpty());
        VT_TRY(QCOMPARE(f->count(QStringLiteral("QN_Atualizacoes_Tabelas")), 6));
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Max(Data_Hora) From QN_Atualizacoes_Tabelas")).toDateTime(), stamped));
        VT_TRY(QCOMPARE(f->count(QStringLiteral("Vantiro_Parametros_Gerais")), 1));
        VT_TRY(QCOMPARE(f->count(QStringLiteral("rb_folder")), 2));
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Count(*) From sys.databases Where name = 'QN_Principal'")).toInt(), 1));
        // The column count of the table Vantiro, which would change if a reconnect added a column
        // to it again.
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Count(*) From syscolumns c Inner Join sysobjects t On t.id = c.id "
                                                 "Where t.name = 'Vantiro'")).toInt(), 6));
        // This counts the shipped layouts of all folders, while the combo box below holds just
        // those of App_Vantiro and the empty entry. The cast gives both sides of the comparison
        // the same type.
        VT_TRY(QCOMPARE(f->count(QStringLiteral("rb_item")), int(reports::shippedLayouts().size())));
        QCOMPARE(w.CBoxTicketComprovanteEntrega->count(), 1 + shippedInto(QStringLiteral("App_Vantiro")).size());
    }

    // The report module's connection, opened by a report that named it, is closed when the connect
    // sequence re-points it, and the next report that names it opens it on the new settings.
    void reconnectingRepointsTheReportConnection()
    {
        TFrmPrincipal &w = startProvisioned();
        data::Connection &uni = f->dm().UniConnection1;
        // Comparing addresses shows that the name leads to the report module's own connection and
        // not to another one with equal settings.
        QCOMPARE(reports::reportConnection(QStringLiteral("UniConnection1")), &uni);
        // Pointing it at master first makes the later change visible. Had it already been on
        // QN_Principal, a sequence that left it untouched would look the same.
        uni.setDatabase(QStringLiteral("master"));
        // Resolving opens the connection, and the result is the named one rather than the shared
        // connection passed along with it.
        QCOMPARE(&reports::resolveReportConnection(QStringLiteral("UniConnection1"), *data::Conexao), &uni);
        QVERIFY(uni.isConnected());
        QCOMPARE(uni.currentDatabase(), QStringLiteral("master"));

        // One click on a connected window runs the sequence again instead of disconnecting, which
        // the next check confirms.
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        QVERIFY(w.conectado());
        // Closing matters because an open connection would stay on master even though its setting
        // now says QN_Principal.
        QVERIFY(!uni.isConnected());
        QCOMPARE(uni.database(), QStringLiteral("QN_Principal"));
        // The returned reference is not needed here; the call is made because it opens the
        // connection.
        reports::resolveReportConnection(QStringLiteral("UniConnection1"), *data::Conexao);
        QVERIFY(uni.isConnected());
        QCOMPARE(uni.currentDatabase(), QStringLiteral("QN_Principal"));
    }

    void missingConfigurationIsWrittenAndOpened()
    {
        // Guards the starting point: with a file left in the folder, the test would pass through
        // the ordinary start and prove nothing.
        QVERIFY(!QFile::exists(f->configPath()));
        TFrmPrincipal &w = f->start();

        QFile file(f->configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Skipping empty parts ignores the final line break. Lines such as SENHA= are not empty
        // and stay in the list, so settings without a value are compared too.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{QStringLiteral("[PARAMETROS]"), QStringLiteral("SERVIDOR=localhost,1433"),
                                     QStringLiteral("USUARIO=sa"), QStringLiteral("SENHA="),
                                     QStringLiteral("FENZORA_API_URL="), QStringLiteral("QUENOR_API_URL=")}));
        QCOMPARE(f->opened, QStringList{f->configPath()});
        // Runs in parallel with the list of opened files: one file, opened minimised.
        QCOMPARE(f->openedMinimised, QList<bool>{true});

        // The start goes on with the defaults: the embedded instance in the home folder.
        QVERIFY(w.conectado());
        // The file names localhost,1433, yet the connection ends up on the Quenor folder below the
        // fixture's folder. The closing slash is part of the expected value.
        QCOMPARE(data::Conexao->server(), f->folder() + QStringLiteral("/Quenor/"));
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("confirmation: Base QN_Principal criada com sucesso!")});
    }

    void failedConnectionThenFixedFile()
    {
        // The instance folder is a plain file: the engine cannot open it.
        const QString notAFolder = f->folder() + QStringLiteral("/arquivo");
        QFile blocker(notAFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("não é uma instância");
        blocker.close();
        f->writeConfig(notAFolder);

        TFrmPrincipal &w = f->start();
        const QStringList boxes = f->takeBoxes();
        // A failed connection gives exactly one box. The general message of the sequence, Erro ao
        // conectar, does not follow it, unlike the failing statement in
        // failuresInTheSequenceTurnItOrange.
        QCOMPARE(boxes.size(), 1);
        const QString prefix = QStringLiteral("plain: Erro ao conectar-se no banco de dados: ");
        // The engine supplies the rest of the message, so the test requires just that something
        // follows the prefix.
        QVERIFY2(boxes[0].startsWith(prefix) && boxes[0].size() > prefix.size(), qPrintable(boxes[0]));
        QCOMPARE(w.PnlConectarBase->color(), kOrange);
        // Gerais stays null after a failed connection and is set once the retry succeeds, so code
        // that uses it has to allow for a window without a database.
        QVERIFY(!w.Gerais);

        f->writeConfig();
        // The same window is used again: the click reads the corrected file, so a wrong setting
        // can be put right without restarting.
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        QCOMPARE(w.PnlConectarBase->color(), kGreen);
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("confirmation: Base QN_Principal criada com sucesso!")});
        QVERIFY(w.Gerais);
    }

    void failuresInTheSequenceTurnItOrange()
    {
        // A configuration file that cannot be written: the reader's error reaches the sequence.
        const QString missingFolder = f->folder() + QStringLiteral("/nao-existe");
        // Set before the start, because the window looks for its configuration while starting. The
        // folder does not exist, so the file can be neither read nor created.
        data::TIniReaderSingleton::setFolderForTesting(missingFolder);
        TFrmPrincipal &w = f->start();
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("plain: Erro ao conectar: Unable to write to ")
                                             + missingFolder + QStringLiteral("/Fenzora.Config.ini")});
        QCOMPARE(w.PnlConectarBase->color(), kOrange);
        // The file could not be written, so there was nothing to open for the user.
        QVERIFY(f->opened.isEmpty());

        // A statement of the post-connection step fails: its own box, then the sequence's.
        data::TIniReaderSingleton::setFolderForTesting(f->folder());
        f->writeConfig();
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        QVERIFY(w.conectado());
        // This click created the database, so its confirmation is taken away before the real
        // subject of the test.
        f->takeBoxes();
        // The stamp of rb_field remains, so the next connect regards the report tables as present
        // and does not build them again. The statement that ensures the folders is then the one
        // that meets the missing table.
        VT_TRY(f->exec(QStringLiteral("Drop Table rb_folder")));
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        const QStringList boxes = f->takeBoxes();
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes[0].startsWith(QStringLiteral("error: Erro: ")) && boxes[0].contains(QStringLiteral("rb_folder")),
                 qPrintable(boxes[0]));
        // Removing the prefix of the first box leaves the bare error text. With X for that text,
        // the boxes read error: Erro: X and plain: Erro ao conectar: X, so the same error was
        // passed on unchanged.
        QCOMPARE(boxes[1], QStringLiteral("plain: Erro ao conectar: ") + boxes[0].mid(QStringLiteral("error: Erro: ").size()));
        QCOMPARE(w.PnlConectarBase->color(), kOrange);
    }

    void receiptLayoutChoice_data()
    {
        QTest::addColumn<QString>("stored"); // Ordem_Ticket_Comprovante as SQL
        QTest::addColumn<int>("selected");   // item_id carried by the selected entry; -1: nothing selected

        // Layouts: "Recibo A" is item 1, "Etiqueta" item 2, "Antigo" item 3 lies in the recycle bin.
        QTest::newRow("NULL selects the empty entry") << QStringLiteral("NULL") << 0;
        // NULL is read as 0, the number the empty entry carries, and so selects that entry. The
        // value -1 matches no entry, and the list is left with nothing selected.
        QTest::newRow("-1 leaves no selection") << QStringLiteral("-1") << -1;
        QTest::newRow("a stored layout is selected") << QStringLiteral("2") << 2;
        // Item 3 exists in rb_item but is not listed, so the stored number finds no entry, just as
        // -1 does.
        QTest::newRow("a layout in the recycle bin is not") << QStringLiteral("3") << -1;
    }

    void receiptLayoutChoice()
    {
        QFETCH(QString, stored);
        QFETCH(int, selected);

        TFrmPrincipal &w = startProvisioned();
        VT_TRY(f->exec(QStringLiteral("Truncate Table rb_item"))); // only this test's layouts, numbered from 1
        // The first and third places are not quoted, so they accept an expression: folder_id puts
        // the item into App_Vantiro, -2 moves it elsewhere, and NULL or GetDate() decides whether
        // it is deleted. Selecting from the folder's row gives one insert per call in either case.
        const QString item = QStringLiteral(
            "Insert Into rb_item (folder_id, item_name, item_type, modified, deleted) "
            "Select %1, '%2', 1, GetDate(), %3 From rb_folder Where folder_name = 'App_Vantiro'");
        VT_TRY(f->exec(item.arg(QStringLiteral("folder_id"), QStringLiteral("Recibo A"), QStringLiteral("NULL"))));
        VT_TRY(f->exec(item.arg(QStringLiteral("folder_id"), QStringLiteral("Etiqueta"), QStringLiteral("NULL"))));
        VT_TRY(f->exec(item.arg(QStringLiteral("-2"), QStringLiteral("Antigo"), QStringLiteral("GetDate()"))));
        VT_TRY(f->exec(QStringLiteral("Update Vantiro_Parametros_Gerais Set Ordem_Ticket_Comprovante = ") + stored));

        // The changes above were made behind the window's back; connecting again reloads the list
        // and applies the stored choice.
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        QVERIFY(f->takeBoxes().isEmpty());

        // The empty entry first, then the folder's layouts in the order the server returns them.
        QComboBox *list = w.CBoxTicketComprovanteEntrega;
        // Shipped layouts deleted by a technician stay deleted: only the test's own are listed.
        QMap<QString, int> expected{{QStringLiteral("Recibo A"), 1}, {QStringLiteral("Etiqueta"), 2}};
        // Three entries: the empty one, Recibo A and Etiqueta. A fourth would mean that the
        // recycled Antigo had been listed.
        QCOMPARE(list->count(), 1 + expected.size());
        QCOMPARE(list->itemText(0), QString());
        QCOMPARE(list->itemData(0).toInt(), 0);
        // The query has no ordering, so the entries are gathered in a map and compared without
        // regard to their position.
        QMap<QString, int> layouts;
        for (int i = 1; i < list->count(); ++i)
            layouts.insert(list->itemText(i), list->itemData(i).toInt());
        QCOMPARE(layouts, expected);

        // Tag keeps the stored number, with NULL turned into 0, even when no entry matches it. For
        // the row with 3 the list shows no selection while Tag still holds 3.
        VT_TRY(QCOMPARE(list->property("Tag").toInt(),
                        f->scalar(QStringLiteral("Select IsNull(Ordem_Ticket_Comprovante, 0) From Vantiro_Parametros_Gerais")).toInt()));
        if (selected < 0) {
            QCOMPARE(list->currentIndex(), -1);
        } else {
            QVERIFY(list->currentIndex() >= 0);
            QCOMPARE(list->currentData().toInt(), selected);
            // Data that is missing also converts to 0, so for the empty entry the position is
            // checked as well.
            if (selected == 0)
                QCOMPARE(list->currentIndex(), 0);
        }
    }

    void keys_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("target"); // the control that has the key
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("delivery");
        QTest::addColumn<bool>("reports");

        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        QTest::newRow("F3 on Movimentação") << 0 << "Panel1" << int(Qt::Key_F3) << none << true << false;
        QTest::newRow("Shift+F3 on Movimentação") << 0 << "PnlConectarBase" << int(Qt::Key_F3) << shift << true << false;
        QTest::newRow("F3 on Consultrar Entregas") << 1 << "EdtPesqEtiqueta" << int(Qt::Key_F3) << none << false << false;
        // F3 belongs to the first tab. These rows press it on other tabs and expect no signal,
        // whereas the Ctrl+R rows expect theirs on every tab they try.
        QTest::newRow("F3 on Parametros") << 4 << "CBoxTicketComprovanteEntrega" << int(Qt::Key_F3) << none << false << false;
        QTest::newRow("Ctrl+R on Movimentação") << 0 << "Panel1" << int(Qt::Key_R) << ctrl << false << true;
        // An extra Shift changes nothing for either shortcut, and this row also uses an edit as
        // target to see that the key is not typed into it.
        QTest::newRow("Ctrl+Shift+R in an edit") << 1 << "EdtPesqCliente" << int(Qt::Key_R) << (ctrl | shift) << false << true;
        QTest::newRow("Ctrl+R on Parametros") << 4 << "Button1" << int(Qt::Key_R) << ctrl << false << true;
        QTest::newRow("R alone") << 0 << "Panel1" << int(Qt::Key_R) << none << false << false;
    }

    void keys()
    {
        QFETCH(int, tab);
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, delivery);
        QFETCH(bool, reports);

        TFrmPrincipal &w = startProvisioned();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The tab is changed before the key is sent, because the effect of F3 depends on the
        // current tab.
        w.PgCtrlAbas->setCurrentIndex(tab);
        QWidget *c = control<QWidget>(w, target);
        QVERIFY(c);
        // Both spies are created after the start and counted in every row, so a key that triggered
        // the wrong request, or both, would be noticed.
        QSignalSpy deliverySpy(&w, &TFrmPrincipal::deliveryWindowRequested);
        QSignalSpy reportSpy(&w, &TFrmPrincipal::reportExplorerRequested);

        QTest::keyClick(c, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(deliverySpy.count(), delivery ? 1 : 0);
        // The argument is read only when a signal is expected; the count check before it ensures
        // that there is a first emission to look at.
        if (delivery)
            QCOMPARE(deliverySpy.at(0).at(0).toInt(), 0);
        QCOMPARE(reportSpy.count(), reports ? 1 : 0);
        QVERIFY(f->takeBoxes().isEmpty());
        if (auto *edit = qobject_cast<QLineEdit *>(c))
            QCOMPARE(edit->text(), QString()); // the shortcut does not type into the edit
    }

    void buttonsOpenTheirWindowsOnce()
    {
        TFrmPrincipal &w = startProvisioned();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QTest::keyClick(&w, Qt::Key_F3);
        deliveries::TFrmRealizarEntrega *entrega = deliveries::TFrmRealizarEntrega::instancia();
        QVERIFY(entrega);
        QVERIFY(entrega->isVisible());
        // The cast is there because the comparison needs the same pointer type on both sides.
        QCOMPARE(entrega->parentWidget(), static_cast<QWidget *>(&w));
        QCOMPARE(entrega->Tag(), 0);
        // Closing hides the window without destroying it. The pointer is used again below, so
        // making the window delete itself on close would leave this test, and instancia's reuse of
        // it, without an object.
        entrega->close();
        QVERIFY(!entrega->isVisible());
        QTest::mouseClick(w.PnlRealizarEntrega, Qt::LeftButton);
        QCOMPARE(deliveries::TFrmRealizarEntrega::instancia(), entrega); // the same window again
        QVERIFY(entrega->isVisible());
        // A new delivery starts with Tag 0, the same number that deliveryWindowRequested carries
        // in the other tests.
        QCOMPARE(entrega->Tag(), 0);

        w.PgCtrlAbas->setCurrentIndex(3);
        QTest::mouseClick(w.findChild<QWidget *>(QStringLiteral("Panel3")), Qt::LeftButton);
        QTest::mouseClick(w.findChild<QWidget *>(QStringLiteral("Panel2")), Qt::LeftButton);
        // The search runs through the main window's children, so a count of 1 shows both that the
        // window was created and that the main window owns it.
        const auto valores = w.findChildren<deliveries::TFrmCadastrarValoresEntregas *>();
        const auto formas = w.findChildren<deliveries::TFrmCadastrarFormasRecebimento *>();
        QCOMPARE(valores.size(), 1);
        QCOMPARE(formas.size(), 1);
        QVERIFY(valores[0]->isVisible());
        QVERIFY(formas[0]->isVisible());
        QCOMPARE(valores[0]->windowTitle(), QStringLiteral("Cadastrar Valores das Entregas"));
        QCOMPARE(formas[0]->windowTitle(), QStringLiteral("Cadastrar Formas de Recebimento"));
        // Panel3 is clicked again with its window still open. The count staying at 1 means that
        // the existing window was used and no second one was built.
        QTest::mouseClick(w.findChild<QWidget *>(QStringLiteral("Panel3")), Qt::LeftButton);
        QCOMPARE(w.findChildren<deliveries::TFrmCadastrarValoresEntregas *>().size(), 1);
        QVERIFY(f->takeBoxes().isEmpty());
    }

    void reportStepCreatesMissingReportTables()
    {
        TFrmPrincipal &w = startProvisioned();
        // All five report tables go, not just rb_field, since the step creates them together in
        // one batch.
        for (const char *t : {"rb_field", "rb_folder", "rb_item", "rb_join", "rb_table"})
            VT_TRY(f->exec(QStringLiteral("Drop Table ") + QString::fromUtf8(t)));
        // The stamp has to go too. While it is there the step skips its definition, as
        // reportStepShowsErrorsAlone shows, and the dropped tables would stay missing.
        VT_TRY(f->exec(QStringLiteral("Delete From QN_Atualizacoes_Tabelas Where Tabela = 'rb_field'")));
        QSignalSpy reportSpy(&w, &TFrmPrincipal::reportExplorerRequested);

        QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);

        QCOMPARE(reportSpy.count(), 1);
        QVERIFY(f->takeBoxes().isEmpty());
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Count(*) From SYSOBJECTS Where XTYPE = 'U' and Name in "
                                                 "('rb_field','rb_folder','rb_item','rb_join','rb_table')")).toInt(), 5));
        // Five stamps were left after the delete; the step recorded rb_field again, which brings
        // the number back to six.
        VT_TRY(QCOMPARE(f->count(QStringLiteral("QN_Atualizacoes_Tabelas")), 6));
    }

    void reportStepShowsErrorsAlone()
    {
        TFrmPrincipal &w = startProvisioned();
        // The report tables exist but their stamp row is gone: the step records the stamp and its
        // creation batch then fails on the tables already there.
        VT_TRY(f->exec(QStringLiteral("Delete From QN_Atualizacoes_Tabelas Where Tabela = 'rb_field'")));
        QSignalSpy reportSpy(&w, &TFrmPrincipal::reportExplorerRequested);

        QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
        const QStringList boxes = f->takeBoxes();
        // One box, as against the two that a failing statement gives in the connect sequence: here
        // the error is not wrapped in a second message.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith(QStringLiteral("plain: ")) && boxes[0].contains(QStringLiteral("rb_field")),
                 qPrintable(boxes[0]));
        QVERIFY(!boxes[0].contains(QStringLiteral("Erro ao conectar")));
        // The explorer is not requested when the step before it fails, and the connection stays
        // up, as the next check confirms.
        QCOMPARE(reportSpy.count(), 0);
        QVERIFY(w.conectado());

        // The stamp is written: the second request skips the definition and goes on.
        QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(f->takeBoxes().isEmpty());
        // The first key press had left the count at 0, so this one emission comes from the second.
        QCOMPARE(reportSpy.count(), 1);
    }

    void buttonsRequestTheirWindows_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("button");
        // The signal is held as the text that SIGNAL produces. It serves to match a row against
        // the list in the test, so the signature has to be written the same way in both places.
        QTest::addColumn<QByteArray>("signal");

        QTest::newRow("Realizar Entrega") << 0 << "PnlRealizarEntrega" << QByteArray(SIGNAL(deliveryWindowRequested(int)));
        QTest::newRow("Valores das Encomendas") << 3 << "Panel3" << QByteArray(SIGNAL(packageValuesRequested()));
        QTest::newRow("Formas de Recebimento") << 3 << "Panel2" << QByteArray(SIGNAL(paymentMethodsRequested()));
        QTest::newRow("Comandos no Banco") << 4 << "Button1" << QByteArray(SIGNAL(consoleRequested()));
    }

    void buttonsRequestTheirWindows()
    {
        QFETCH(int, tab);
        QFETCH(QString, button);
        QFETCH(QByteArray, signal);

        TFrmPrincipal &w = startProvisioned();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.PgCtrlAbas->setCurrentIndex(tab);
        // The delivery signal has to stay first, because the last check reads its argument through
        // spies[0].
        const QList<QByteArray> all = {SIGNAL(deliveryWindowRequested(int)), SIGNAL(packageValuesRequested()),
                                       SIGNAL(paymentMethodsRequested()), SIGNAL(consoleRequested()),
                                       SIGNAL(reportExplorerRequested())};
        // A spy is a QObject and cannot be copied or moved, so the vector holds pointers to them.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const QByteArray &s : all)
            spies.push_back(std::make_unique<QSignalSpy>(&w, s.constData()));

        QWidget *c = control<QWidget>(w, button);
        QVERIFY(c);
        QCOMPARE(c->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(c, Qt::LeftButton);

        // All five signals are counted for each button: its own must come once and the other four
        // not at all, which catches two buttons wired to the same request.
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(spies[i]->count(), all[i] == signal ? 1 : 0);
        if (signal == QByteArray(SIGNAL(deliveryWindowRequested(int))))
            QCOMPARE(spies[0]->at(0).at(0).toInt(), 0);
    }
};

// Supplies main, which creates the application object and runs the private slots. The moc output
// is included after it because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
