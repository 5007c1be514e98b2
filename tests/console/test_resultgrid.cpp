// The result grids' behaviour through real views: sorting by title clicks (also on a worker for
// large results), the money-green selected cell, the cell-value box, the two grids of tab 1 and
// in-place editing with its keys.
#include "console/resultgrid.h"
#include "console/resulttext.h"
#include "console/rowwriter.h"
#include "data/valuetext.h"
#include "resultfixture.h"

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

using namespace vantiro;
using namespace vantiro::console;
using vantiro::console::test::ResultFixture;

class TestResultGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<ResultFixture> f_;

    void createItems()
    {
        f_->exec(QStringLiteral(
            "CREATE TABLE Item (Ordem int identity(1,1) not null, Nome varchar(20) not null, Qtd int);"
            "INSERT INTO Item (Nome, Qtd) VALUES ('banana', 3);"
            "INSERT INTO Item (Nome, Qtd) VALUES ('Abacate', 1);"
            "INSERT INTO Item (Nome, Qtd) VALUES ('caju', 2)"));
    }

    static QStringList column(const data::ResultModel &m, int c)
    {
        QStringList values;
        for (int r = 0; r < m.rowCount(); ++r)
            values << m.value(r, c).toString();
        return values;
    }

    static void clickTitle(QTableView &grid, int section)
    {
        QHeaderView *h = grid.horizontalHeader();
        const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }

    static QPoint cellCenter(QTableView &grid, int row, int column)
    {
        return grid.visualRect(grid.model()->index(row, column)).center();
    }

private slots:
    void init() { f_ = std::make_unique<ResultFixture>(); }
    void cleanup() { f_.reset(); }

    // What a typed text stands for in a column of each kind.
    void typedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        QTest::newRow("decimal comma") << "7,25" << "money" << QVariant(7.25);
        QTest::newRow("decimal point") << "7.25" << "money" << QVariant(7.25);
        QTest::newRow("no group separators") << "1.234,5" << "money" << QVariant(QStringLiteral("1.234,5"));
        QTest::newRow("empty number is NULL") << "" << "money" << QVariant(QMetaType::fromType<double>());
        QTest::newRow("empty text stays text") << "" << "varchar" << QVariant(QString(""));
        QTest::newRow("integer") << "-12" << "int" << QVariant(qlonglong(-12));
        QTest::newRow("not a number goes to the server") << "doze" << "int" << QVariant(QStringLiteral("doze"));
        QTest::newRow("bit") << "True" << "bit" << QVariant(true);
        QTest::newRow("bit zero") << "0" << "bit" << QVariant(false);
        QTest::newRow("date and time as shown") << "14/12/2026 10:30:05" << "datetime"
                                                << QVariant(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5)));
        QTest::newRow("date only") << "01/03/2026" << "datetime" << QVariant(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
        QTest::newRow("ISO date") << "2026-03-01" << "date" << QVariant(QDate(2026, 3, 1));
    }

    void typedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        data::FieldInfo field;
        field.typeName = type;
        const QVariant got = valorDoTexto(text, field, QLocale(QLocale::Portuguese, QLocale::Brazil));
        QCOMPARE(got.typeId(), value.typeId());
        QCOMPARE(got.isNull(), value.isNull());
        QCOMPARE(got, value);
        // and what is shown reads back to the same value
        if (!value.isNull() && value.typeId() != QMetaType::QString)
            QCOMPARE(valorDoTexto(data::gridText(value, QLocale(QLocale::Portuguese, QLocale::Brazil)), field,
                                  QLocale(QLocale::Portuguese, QLocale::Brazil)), value);
    }

    // Three clicks on one title: ascending, descending, ascending; another title starts ascending.
    void titleClicks()
    {
        createItems();
        data::ResultModel &m = f_->open(QStringLiteral("SELECT Nome, Qtd FROM Item"));
        QTableView grid;
        grid.setModel(&m);
        ligarOrdenacao(&grid);
        grid.resize(400, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        const QList<QStringList> expected = {{"Abacate", "banana", "caju"},
                                             {"caju", "banana", "Abacate"},
                                             {"Abacate", "banana", "caju"}};
        for (const QStringList &order : expected) {
            clickTitle(grid, 0);
            QCOMPARE(column(m, 0), order);
        }
        clickTitle(grid, 0); // descending again
        clickTitle(grid, 1);
        QCOMPARE(m.sortColumn(), 1);
        QCOMPARE(m.sortOrder(), Qt::AscendingOrder);
        QCOMPARE(column(m, 1), (QStringList{"1", "2", "3"}));

        // the next run clears the order
        f_->open(QStringLiteral("SELECT Nome, Qtd FROM Item"));
        QCOMPARE(m.sortColumn(), -1);
        QCOMPARE(column(m, 0), (QStringList{"banana", "Abacate", "caju"}));
    }

    // The worker sort gives the order of the direct sort, texts and numbers alike.
    void backgroundSort()
    {
        f_->exec(QStringLiteral("CREATE TABLE Digito (d int); INSERT INTO Digito VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)"));
        const QString sql = QStringLiteral(
            "SELECT CHAR(65 + (a.d * 7 + b.d * 3 + c.d) % 26) + CAST(e.d AS varchar(1)) AS T, "
            "(a.d * 37 + b.d * 11 + c.d * 5 + e.d) % 97 AS N FROM Digito a CROSS JOIN Digito b "
            "CROSS JOIN Digito c CROSS JOIN Digito e");
        data::ResultModel direct;
        data::Query q1(f_->connection.get());
        q1.setSql(sql);
        q1.open();
        direct.setQuery(&q1);
        while (direct.canFetchMore())
            direct.fetchMore();
        data::ResultModel &viaWorker = f_->open(sql);
        while (viaWorker.canFetchMore())
            viaWorker.fetchMore();
        QCOMPARE(viaWorker.rowCount(), 10000);

        for (int c : {0, 1}) {
            for (int clicks = 0; clicks < 2; ++clicks) {
                direct.sort(c, ordemDoClique(direct, c));
                QVERIFY(ordenarPorTitulo(viaWorker, c, nullptr, 1));
                QCOMPARE(viaWorker.sortOrder(), direct.sortOrder());
                for (int r = 0; r < 10000; r += 97)
                    QCOMPARE(viaWorker.sourceRow(r), direct.sourceRow(r));
            }
        }
    }

    // What a cell shows, in Brazilian formats whatever the workstation's language; NULL as a grey
    // "NULL", an empty text as nothing.
    void cellsAsShown_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("grey");
        QTest::newRow("money: decimal comma, no groups") << "CAST(1234567.5 AS money)" << "1234567,5" << false;
        QTest::newRow("negative float") << "CAST(-0.25 AS float)" << "-0,25" << false;
        QTest::newRow("integer") << "CAST(1200000 AS int)" << "1200000" << false;
        QTest::newRow("date and time: day first") << "CAST('2026-03-01T10:30:05' AS datetime)" << "01/03/2026 10:30:05" << false;
        QTest::newRow("datetime at midnight: the date") << "CAST('2026-03-01' AS datetime)" << "01/03/2026" << false;
        QTest::newRow("date") << "CAST('2026-12-31' AS date)" << "31/12/2026" << false;
        QTest::newRow("bit") << "CAST(1 AS bit)" << "True" << false;
        QTest::newRow("NULL number") << "CAST(NULL AS int)" << "NULL" << true;
        QTest::newRow("NULL text") << "CAST(NULL AS varchar(5))" << "NULL" << true;
        QTest::newRow("empty text is not NULL") << "''" << "" << false;
        QTest::newRow("the text NULL is text") << "'NULL'" << "NULL" << false;
    }
    void cellsAsShown()
    {
        QFETCH(QString, expression);
        QFETCH(QString, shown);
        QFETCH(bool, grey);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        data::ResultModel &m = f_->open(QStringLiteral("SELECT ") + expression + QStringLiteral(" AS V"));
        struct Probe : TResultDelegate {
            using TResultDelegate::TResultDelegate;
            using TResultDelegate::initStyleOption;
        };
        QTableView grid;
        grid.setModel(&m);
        auto *delegate = new Probe(false, &grid);
        grid.setItemDelegate(delegate);
        QStyleOptionViewItem option;
        option.initFrom(&grid);
        delegate->initStyleOption(&option, m.index(0, 0));
        QCOMPARE(option.text, shown);
        QCOMPARE(option.palette.color(QPalette::Text) == TResultDelegate::NullColor, grey);
    }

    void moneyGreenSelectedCell_data()
    {
        QTest::addColumn<bool>("destacar");
        QTest::newRow("tabs 1 and 2") << true;
        QTest::newRow("tabs 3 and 4") << false;
    }

    void moneyGreenSelectedCell()
    {
        QFETCH(bool, destacar);
        createItems();
        data::ResultModel &m = f_->open(QStringLiteral("SELECT Nome, Qtd FROM Item"));
        QTableView grid;
        grid.setModel(&m);
        grid.setItemDelegate(new TResultDelegate(destacar, &grid));
        grid.resize(400, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(m.index(1, 0));
        grid.selectionModel()->select(m.index(1, 0), QItemSelectionModel::ClearAndSelect);
        const QImage image = grid.viewport()->grab().toImage();
        const QRect selected = grid.visualRect(m.index(1, 0));
        const QRect other = grid.visualRect(m.index(2, 1));
        const QColor at = image.pixelColor(selected.right() - 4, selected.center().y());
        QCOMPARE(at == MoneyGreen, destacar);
        QVERIFY(image.pixelColor(other.right() - 4, other.center().y()) != MoneyGreen);
    }

    // Clicks and released keys copy the selected cell's text; the narrow grid follows the row.
    void cellValueBoxAndTwoGrids()
    {
        createItems();
        data::ResultModel &m = f_->open(QStringLiteral("SELECT Ordem, Nome, Qtd FROM Item"));
        QTableView grid;
        QTableView base;
        QPlainTextEdit box;
        box.setPlainText(QStringLiteral("antes"));
        ligarCaixaValor(&grid, &box);
        copiarValorCelula(&grid, &box); // no result yet: nothing happens
        QCOMPARE(box.toPlainText(), QStringLiteral("antes"));
        grid.setModel(&m);
        sincronizarGrades(&grid, &base);
        grid.resize(400, 200);
        grid.show();
        base.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 1, 1));
        QCOMPARE(box.toPlainText(), QStringLiteral("Abacate"));
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(box.toPlainText(), QStringLiteral("caju"));
        QCOMPARE(base.currentIndex().row(), 2);
        QCOMPARE(base.model(), grid.model());
        base.setCurrentIndex(m.index(0, 0));
        QCOMPARE(grid.currentIndex().row(), 0);
    }

    // Editing through the grid: typing into a cell and moving to another row writes the row;
    // Insert adds a row, written when it is left; Ctrl+Delete asks and deletes; Esc drops a
    // refused change, whose server text was shown.
    void editingKeys()
    {
        createItems();
        data::ResultModel &m = f_->open(QStringLiteral("SELECT Ordem, Nome, Qtd FROM Item ORDER BY Ordem"));
        m.setWriteBack(std::make_shared<TRowWriter>(*f_->connection));
        QTableView grid;
        grid.setModel(&m);
        TEditableGrid editable(&grid, &m);
        grid.resize(500, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        auto scalar = [&](const QString &sql) { return data::test::scalar(*f_->connection, sql); };

        grid.setCurrentIndex(m.index(0, 1));
        QTest::keyClick(&grid, Qt::Key_F2);
        auto *editor = grid.findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("maçã"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(m.pendingRow(), 0); // the delegate commits from the event queue
        QCOMPARE(scalar(QStringLiteral("SELECT Nome FROM Item WHERE Ordem = 1")).toString(), QStringLiteral("banana"));
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(scalar(QStringLiteral("SELECT Nome FROM Item WHERE Ordem = 1")).toString(), QStringLiteral("maçã"));

        // Insert: a new row at the end, written when the technician leaves it
        QTest::keyClick(&grid, Qt::Key_Insert);
        QCOMPARE(m.rowCount(), 4);
        QCOMPARE(grid.currentIndex().row(), 3);
        grid.setCurrentIndex(m.index(3, 1));
        m.setData(m.index(3, 1), QStringLiteral("uva"));
        grid.setCurrentIndex(m.index(0, 1));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Item WHERE Nome = 'uva'")).toInt(), 1);
        QCOMPARE(m.value(3, 0).toLongLong(), 4LL);

        // Ctrl+Delete on the new row: the question, then the DELETE
        grid.setCurrentIndex(m.index(3, 1));
        ui::DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f_->shown().back().text, QStringLiteral("Confirmar a exclusão?"));
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Item")).toInt(), 3);

        // refused: NULL into a NOT NULL column; the server's text, the cursor back on the row
        ui::DialogService::instance().clearShown();
        grid.setCurrentIndex(m.index(1, 1));
        m.setData(m.index(1, 1), QVariant());
        grid.setCurrentIndex(m.index(2, 1));
        QTRY_COMPARE(grid.currentIndex().row(), 1);
        QCOMPARE(f_->shown().size(), size_t(1));
        QCOMPARE(f_->shown()[0].kind, ui::DialogService::Kind::Error);
        QVERIFY(f_->shown()[0].text.contains(QStringLiteral("NULL")));
        QVERIFY(m.value(1, 1).isNull());
        QTest::keyClick(&grid, Qt::Key_Escape);
        QCOMPARE(m.value(1, 1).toString(), QStringLiteral("Abacate"));
        QCOMPARE(m.pendingRow(), -1);
        QCOMPARE(scalar(QStringLiteral("SELECT Nome FROM Item WHERE Ordem = 2")).toString(), QStringLiteral("Abacate"));
    }
};

QTEST_MAIN(TestResultGrid)
#include "test_resultgrid.moc"
