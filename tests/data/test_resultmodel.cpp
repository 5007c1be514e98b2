// ResultModel: rows fetched in blocks, headers, client-side sorting and its undoing.
#include "data/connection.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/resultmodel.h"
#include "testinstance.h"

#include <QDateTime>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

using namespace vantiro::data;
using vantiro::data::test::TestInstance;

using IdList = QList<qlonglong>;

class TestResultModel : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstance> instance_;
    std::unique_ptr<Connection> c_;

    void createDigits()
    {
        VT_TRY(test::exec(*c_, QStringLiteral(
            "CREATE TABLE Digito (d int not null); "
            "INSERT INTO Digito (d) VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)")));
    }

    void createItems()
    {
        VT_TRY(test::exec(*c_, QStringLiteral(
            "CREATE TABLE Item (Id int not null, Nome varchar(20), Codigo varchar(10), Qtd int, "
            "Preco money, Quando datetime)")));
        VT_TRY(test::exec(*c_, QStringLiteral(
            "INSERT INTO Item VALUES (1, 'banana', '10', 10, 2.5, '2026-03-01');"
            "INSERT INTO Item VALUES (2, 'Abacate', '9', 9, NULL, '2026-01-15');"
            "INSERT INTO Item VALUES (3, NULL, '100', 100, 10, NULL);"
            "INSERT INTO Item VALUES (4, 'ábaco', NULL, NULL, 2.5, '2025-12-31');"
            "INSERT INTO Item VALUES (5, 'abacaxi', '9', 9, 0.75, '2026-01-15');"
            "INSERT INTO Item VALUES (6, 'Banana  ', '2', 2, -1, '2026-03-01 10:00')")));
    }

    static IdList ids(const ResultModel &m)
    {
        IdList result;
        for (int r = 0; r < m.rowCount(); ++r)
            result << m.value(r, QStringLiteral("Id")).toLongLong();
        return result;
    }

private slots:
    void init()
    {
        instance_ = std::make_unique<TestInstance>();
        VT_TRY(c_ = instance_->connect());
    }

    void cleanup()
    {
        c_.reset();
        instance_.reset();
    }

    // A million rows: opening reads one block; each fetchMore adds one more.
    void millionRowsArriveInBlocks()
    {
        createDigits();
        Query q(c_.get());
        q.setSql(QStringLiteral(
            "SELECT a.d + 10 * b.d + 100 * c.d + 1000 * e.d + 10000 * f.d + 100000 * g.d AS N "
            "FROM Digito a CROSS JOIN Digito b CROSS JOIN Digito c "
            "CROSS JOIN Digito e CROSS JOIN Digito f CROSS JOIN Digito g"));
        VT_TRY(q.open());
        QVERIFY(!q.isBuffered());

        ResultModel model;
        model.setQuery(&q);
        QCOMPARE(model.columnCount(), 1);
        QCOMPARE(model.rowCount(), ResultModel::FetchBlockSize);
        QVERIFY(model.canFetchMore());
        model.fetchMore();
        QCOMPARE(model.rowCount(), 2 * ResultModel::FetchBlockSize);

        const int total = 1000000;
        while (model.canFetchMore()) {
            const int before = model.rowCount();
            model.fetchMore();
            QCOMPARE(model.rowCount(), std::min(before + ResultModel::FetchBlockSize, total));
        }
        QCOMPARE(model.rowCount(), total);
        QVERIFY(q.isEof());

        // Every number from 0 to 999999 exactly once.
        std::vector<bool> seen(total, false);
        for (int r = 0; r < total; ++r) {
            const qlonglong n = model.value(r, 0).toLongLong();
            QVERIFY(n >= 0 && n < total);
            QVERIFY(!seen[size_t(n)]);
            seen[size_t(n)] = true;
        }
    }

    void headersAndRoles()
    {
        createItems();
        Query q(c_.get());
        q.setSql(QStringLiteral("SELECT Id, Nome, Preco AS [Preço unitário], Quando FROM Item ORDER BY Id"));
        VT_TRY(q.open());
        ResultModel model;
        model.setQuery(&q);
        QCOMPARE(model.rowCount(), 6);
        QVERIFY(!model.canFetchMore());
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Id"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Preço unitário"));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Quando"));
        QCOMPARE(model.headerData(4, Qt::Vertical).toInt(), 5);
        QCOMPARE(model.fields().at(2).typeName, QStringLiteral("money"));

        const QModelIndex price = model.index(1, 2); // Id 2: NULL price
        QVERIFY(!model.data(price, Qt::DisplayRole).isValid());
        QVERIFY(model.data(price, Qt::EditRole).isNull());
        QCOMPARE(model.data(price, Qt::EditRole).typeId(), int(QMetaType::Double));
        QCOMPARE(model.data(model.index(0, 2)).toDouble(), 2.5);
        QCOMPARE(model.data(model.index(0, 3)).toDateTime(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("banana"));
        QVERIFY(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        QVERIFY(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("x")));

        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    void sorting_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<IdList>("expected");

        // Texts ignore case (and trailing blanks): banana (1) and "Banana  " (6) tie and keep
        // the server's order; accents sort in Portuguese order.
        QTest::newRow("text asc") << "Nome" << Qt::AscendingOrder << IdList{3, 2, 5, 4, 1, 6};
        QTest::newRow("text desc") << "Nome" << Qt::DescendingOrder << IdList{1, 6, 4, 5, 2, 3};
        QTest::newRow("int asc") << "Qtd" << Qt::AscendingOrder << IdList{4, 6, 2, 5, 1, 3};
        QTest::newRow("int desc") << "Qtd" << Qt::DescendingOrder << IdList{3, 1, 2, 5, 6, 4};
        // The same digits held as text sort as text.
        QTest::newRow("digits as text asc") << "Codigo" << Qt::AscendingOrder << IdList{4, 1, 3, 6, 2, 5};
        QTest::newRow("money asc") << "Preco" << Qt::AscendingOrder << IdList{2, 6, 5, 1, 4, 3};
        QTest::newRow("money desc") << "Preco" << Qt::DescendingOrder << IdList{3, 1, 4, 5, 6, 2};
        QTest::newRow("datetime asc") << "Quando" << Qt::AscendingOrder << IdList{3, 4, 2, 5, 1, 6};
        QTest::newRow("datetime desc") << "Quando" << Qt::DescendingOrder << IdList{6, 1, 2, 5, 4, 3};
    }

    void sorting()
    {
        QFETCH(QString, column);
        QFETCH(Qt::SortOrder, order);
        QFETCH(IdList, expected);
        createItems();

        Query q(c_.get());
        q.setSql(QStringLiteral("SELECT * FROM Item ORDER BY Id"));
        VT_TRY(q.open());
        ResultModel model;
        model.setQuery(&q);
        const IdList serverOrder{1, 2, 3, 4, 5, 6};
        QCOMPARE(ids(model), serverOrder);
        int col = -1;
        for (int i = 0; i < model.fields().size(); ++i) {
            if (model.fields().at(i).name == column)
                col = i;
        }
        QVERIFY(col >= 0);

        QPersistentModelIndex tracked(model.index(2, 0)); // Id 3
        QSignalSpy layoutSpy(&model, &QAbstractItemModel::layoutChanged);
        model.sort(col, order);
        QCOMPARE(layoutSpy.count(), 1);
        QCOMPARE(model.sortColumn(), col);
        QCOMPARE(model.sortOrder(), order);
        QCOMPARE(ids(model), expected);
        QCOMPARE(model.data(tracked).toLongLong(), 3);
        QCOMPARE(tracked.row(), int(expected.indexOf(3)));
        QCOMPARE(model.sourceRow(tracked.row()), 2);

        // Sorting again starts from the server's order, whatever the previous sort.
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(ids(model), (IdList{6, 5, 4, 3, 2, 1}));
        model.sort(col, order);
        QCOMPARE(ids(model), expected);

        model.clearSort();
        QCOMPARE(model.sortColumn(), -1);
        QCOMPARE(ids(model), serverOrder);
        QCOMPARE(tracked.row(), 2);
    }

    void compareValues_data()
    {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<int>("sign");

        QTest::newRow("null before number") << QVariant(QMetaType::fromType<qlonglong>()) << QVariant(qlonglong(-5)) << -1;
        QTest::newRow("nulls tie") << QVariant(QMetaType::fromType<QString>()) << QVariant(QMetaType::fromType<QString>()) << 0;
        QTest::newRow("numbers by value") << QVariant(qlonglong(9)) << QVariant(qlonglong(10)) << -1;
        QTest::newRow("int against double") << QVariant(qlonglong(3)) << QVariant(2.5) << 1;
        QTest::newRow("big integers exact") << QVariant(qlonglong(9007199254740993LL)) << QVariant(qlonglong(9007199254740992LL)) << 1;
        QTest::newRow("texts as texts") << QVariant(QStringLiteral("9")) << QVariant(QStringLiteral("10")) << 1;
        QTest::newRow("case ignored") << QVariant(QStringLiteral("CASA")) << QVariant(QStringLiteral("casa")) << 0;
        QTest::newRow("trailing blanks ignored") << QVariant(QStringLiteral("ab  ")) << QVariant(QStringLiteral("ab")) << 0;
        QTest::newRow("accent after plain, before next letter") << QVariant(QStringLiteral("água")) << QVariant(QStringLiteral("azul")) << -1;
        QTest::newRow("dates") << QVariant(QDate(2026, 1, 2)) << QVariant(QDate(2025, 12, 31)) << 1;
        QTest::newRow("datetimes by ms") << QVariant(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0, 1)))
                                        << QVariant(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0, 2))) << -1;
        QTest::newRow("bools as numbers") << QVariant(false) << QVariant(true) << -1;
    }

    void compareValues()
    {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(int, sign);
        ResultModel model;
        const int c = model.compare(a, b);
        QCOMPARE((c > 0) - (c < 0), sign);
        const int reverse = model.compare(b, a);
        QCOMPARE((reverse > 0) - (reverse < 0), -sign);
    }

    // A title click sorts texts the way the server's ORDER BY does (case ignored, accents kept,
    // trailing blanks ignored); equal texts keep the server's order.
    void textSortMatchesOrderBy_data()
    {
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QString>("orderBy");
        QTest::newRow("ascending") << Qt::AscendingOrder << "Nome, Id";
        QTest::newRow("descending") << Qt::DescendingOrder << "Nome DESC, Id";
    }

    void textSortMatchesOrderBy()
    {
        QFETCH(Qt::SortOrder, order);
        QFETCH(QString, orderBy);
        VT_TRY(test::exec(*c_, QStringLiteral("CREATE TABLE Palavra (Id int not null, Nome nvarchar(20))")));
        const QStringList words{QStringLiteral("ação"), QStringLiteral("acao"), QStringLiteral("Açaí"),
                                QStringLiteral("abc"), QStringLiteral("ABC  "), QStringLiteral("a-b"),
                                QStringLiteral("ab"), QStringLiteral("Zebra"), QStringLiteral("zé"),
                                QStringLiteral("é"), QStringLiteral("E"), QStringLiteral("ç"), QStringLiteral("C"),
                                QStringLiteral("straße"), QStringLiteral("strasse"), QStringLiteral("10"),
                                QStringLiteral("9"), QString(), QStringLiteral("Ñandu"), QStringLiteral("nandu"),
                                QStringLiteral("ábaco"), QStringLiteral("abaco")};
        QString insert;
        for (qsizetype i = 0; i < words.size(); ++i)
            insert += QStringLiteral("INSERT INTO Palavra VALUES (%1, N'%2');").arg(i + 1).arg(words[i]);
        VT_TRY(test::exec(*c_, insert));

        Query sorted(c_.get());
        sorted.setSql(QStringLiteral("SELECT Id FROM Palavra ORDER BY ") + orderBy);
        VT_TRY(sorted.open());
        IdList expected;
        for (; !sorted.isEof(); sorted.next())
            expected << sorted.value(QStringLiteral("Id")).toLongLong();
        QCOMPARE(expected.size(), words.size());

        Query q(c_.get());
        q.setSql(QStringLiteral("SELECT Id, Nome FROM Palavra ORDER BY Id"));
        VT_TRY(q.open());
        ResultModel model;
        model.setQuery(&q);
        model.sort(1, order);
        QCOMPARE(ids(model), expected);
    }

    // Rows fetched after a sort are merged into the sorted order.
    void fetchingWhileSorted()
    {
        createDigits();
        Query q(c_.get());
        q.setSql(QStringLiteral(
            "SELECT a.d + 10 * b.d + 100 * c.d AS v, (a.d + 10 * b.d + 100 * c.d) % 7 AS k "
            "FROM Digito a CROSS JOIN Digito b CROSS JOIN Digito c ORDER BY v"));
        VT_TRY(q.open());
        ResultModel model;
        model.setQuery(&q);
        QCOMPARE(model.rowCount(), ResultModel::FetchBlockSize);
        model.sort(1, Qt::DescendingOrder);
        QPersistentModelIndex first(model.index(0, 0));
        const qlonglong firstValue = model.value(0, 0).toLongLong();
        QCOMPARE(model.value(0, 1).toLongLong(), 6);

        while (model.canFetchMore())
            model.fetchMore();
        QCOMPARE(model.rowCount(), 1000);
        QCOMPARE(model.data(first).toLongLong(), firstValue);
        for (int r = 1; r < model.rowCount(); ++r) {
            const qlonglong k0 = model.value(r - 1, 1).toLongLong();
            const qlonglong k1 = model.value(r, 1).toLongLong();
            QVERIFY2(k0 > k1 || (k0 == k1 && model.value(r - 1, 0).toLongLong() < model.value(r, 0).toLongLong()),
                     qPrintable(QStringLiteral("row %1 out of order").arg(r)));
        }
        model.clearSort();
        for (int r = 0; r < model.rowCount(); ++r)
            QCOMPARE(model.value(r, 0).toLongLong(), qlonglong(r));
    }

    // An error while reading more rows keeps what was read and stops fetching.
    void fetchErrorStopsFetching()
    {
        createDigits();
        Query q(c_.get());
        q.setSql(QStringLiteral(
            "SELECT CAST(CASE WHEN v = 700 THEN 'x' ELSE CAST(v AS varchar(10)) END AS int) AS v "
            "FROM (SELECT 100 * a.d + 10 * b.d + c.d AS v FROM Digito a CROSS JOIN Digito b CROSS JOIN Digito c) s"));
        ResultModel model;
        QSignalSpy failed(&model, &ResultModel::fetchFailed);
        VT_TRY(q.open());
        model.setQuery(&q);
        while (model.canFetchMore())
            model.fetchMore();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("Conversion failed when converting the varchar value 'x' to data type int."));
        QVERIFY(model.rowCount() < 1000);
        for (int r = 0; r < model.rowCount(); ++r)
            QVERIFY(model.value(r, 0).toLongLong() != 700);
    }
};

QTEST_GUILESS_MAIN(TestResultModel)
#include "test_resultmodel.moc"
