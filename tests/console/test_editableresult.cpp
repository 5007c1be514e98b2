// The editable result: the table of the command's FROM clause, its key from the catalogue, and
// each change written back by UPDATE, INSERT or DELETE with bound values; a refused write keeps
// the technician's change until it is dropped or corrected.
#include "console/rowwriter.h"
#include "resultfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace vantiro;
using namespace vantiro::console;
using vantiro::console::test::ResultFixture;

class TestEditableResult : public QObject {
    Q_OBJECT

    std::unique_ptr<ResultFixture> f_;
    std::shared_ptr<TRowWriter> writer_;

    data::ResultModel &open(const QString &sql)
    {
        data::ResultModel &m = f_->open(sql);
        if (!m.writeBack()) {
            writer_ = std::make_shared<TRowWriter>(*f_->connection);
            m.setWriteBack(writer_);
        }
        return m;
    }

    QVariant scalar(const QString &sql) { return data::test::scalar(*f_->connection, sql); }

    void createClientes()
    {
        f_->exec(QStringLiteral(
            "CREATE TABLE Cliente (Ordem int identity(1,1) not null, Nome varchar(30) not null, "
            "Valor money null, Obs varchar(10) null default 'novo');"
            "INSERT INTO Cliente (Nome, Valor, Obs) VALUES ('Ana', 10, 'a');"
            "INSERT INTO Cliente (Nome, Valor, Obs) VALUES ('Bia', NULL, 'b')"));
    }

private slots:
    void init() { f_ = std::make_unique<ResultFixture>(); }
    void cleanup()
    {
        writer_.reset();
        f_.reset();
    }

    void fromClause_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::newRow("plain") << "select * from Vantiro where Ordem = 1" << "Vantiro";
        QTest::newRow("schema") << "SELECT a FROM dbo.Vantiro" << "dbo.Vantiro";
        QTest::newRow("database") << "SELECT a FROM QN_Principal..Vantiro v" << "QN_Principal..Vantiro";
        QTest::newRow("brackets") << "SELECT a FROM [Minha Tabela] WHERE x = 'from y'" << "[Minha Tabela]";
        QTest::newRow("from inside a string, comment and subquery")
            << "SELECT 'from a', (SELECT max(x) FROM b) -- from c\n /* from d */ FROM\n  Certa" << "Certa";
        QTest::newRow("bracket doubled inside the name") << "SELECT a FROM [a]]b] x" << "[a]]b]";
        QTest::newRow("from inside a double-quoted name") << "SELECT \"x from y\" FROM dbo.\"T z\"" << "dbo.\"T z\"";
        QTest::newRow("no from") << "SELECT 1" << "";
        QTest::newRow("update") << "UPDATE t SET a = 1" << "";
    }

    void fromClause()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QCOMPARE(TRowWriter::tabelaDoFrom(sql), table);
    }

    // Editing a cell and leaving the row writes it; the description names the change.
    void updateByOrdem()
    {
        createClientes();
        data::ResultModel &m = open(QStringLiteral("SELECT Ordem, Nome, Valor FROM Cliente ORDER BY Ordem"));
        QCOMPARE(writer_->chave(), QStringList{"Ordem"});
        QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable)); // identity
        QVERIFY(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
        QSignalSpy described(writer_.get(), &TRowWriter::descricao);

        QVERIFY(m.setData(m.index(1, 1), QStringLiteral("Bea")));
        QVERIFY(m.setData(m.index(1, 2), 2.75));
        QCOMPARE(m.pendingRow(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT Nome FROM Cliente WHERE Ordem = 2")).toString(), QStringLiteral("Bia"));
        QVERIFY(m.post(1));
        QCOMPARE(m.pendingRow(), -1);
        QCOMPARE(scalar(QStringLiteral("SELECT Nome FROM Cliente WHERE Ordem = 2")).toString(), QStringLiteral("Bea"));
        QCOMPARE(scalar(QStringLiteral("SELECT Valor FROM Cliente WHERE Ordem = 2")).toDouble(), 2.75);
        QCOMPARE(scalar(QStringLiteral("SELECT Nome FROM Cliente WHERE Ordem = 1")).toString(), QStringLiteral("Ana"));
        QCOMPARE(described.size(), 1);
        QCOMPARE(described.at(0).at(0).toString(),
                 QStringLiteral("Modificou coluna <Nome> de \"Bia\" para \"Bea\" da tabela <Cliente> Onde Ordem = \"2\""));
    }

    // A value that reads as SQL stays a value: it travels as a parameter.
    void valuesAreParameters()
    {
        createClientes();
        data::ResultModel &m = open(QStringLiteral("SELECT Ordem, Nome FROM Cliente"));
        const QString nasty = QStringLiteral("x'; DELETE FROM Cliente; --");
        QVERIFY(m.setData(m.index(0, 1), nasty));
        QVERIFY(m.post());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Cliente")).toInt(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT Nome FROM Cliente WHERE Ordem = 1")).toString(), nasty);
    }

    // A new row: INSERT with the typed values, the identity and the defaults come back.
    void insertRow()
    {
        createClientes();
        data::ResultModel &m = open(QStringLiteral("SELECT Ordem, Nome, Obs FROM Cliente ORDER BY Ordem"));
        QVERIFY(m.insertRow(m.rowCount()));
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(m.pendingRow(), 2);
        QVERIFY(m.pendingIsNew());
        QVERIFY(m.setData(m.index(2, 1), QStringLiteral("Cris")));
        QVERIFY(m.post());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Cliente WHERE Nome = 'Cris' AND Obs = 'novo'")).toInt(), 1);
        QCOMPARE(m.value(2, 0).toLongLong(), 3LL);
        QCOMPARE(m.value(2, 2).toString(), QStringLiteral("novo"));

        // and the new row can be edited at once, by its key
        QVERIFY(m.setData(m.index(2, 2), QStringLiteral("editado")));
        QVERIFY(m.post());
        QCOMPARE(scalar(QStringLiteral("SELECT Obs FROM Cliente WHERE Ordem = 3")).toString(), QStringLiteral("editado"));
    }

    void deleteRow()
    {
        createClientes();
        data::ResultModel &m = open(QStringLiteral("SELECT Ordem, Nome FROM Cliente ORDER BY Ordem"));
        m.sort(1, Qt::DescendingOrder); // Bia first
        QVERIFY(m.removeRow(0));
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(m.value(0, 1).toString(), QStringLiteral("Ana"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Cliente")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT Nome FROM Cliente")).toString(), QStringLiteral("Ana"));
    }

    // The server refuses (NULL into a NOT NULL column): its text is reported, the change stays
    // in the row until it is corrected or dropped.
    void refusedWriteKeepsTheChange()
    {
        createClientes();
        data::ResultModel &m = open(QStringLiteral("SELECT Ordem, Nome FROM Cliente ORDER BY Ordem"));
        QSignalSpy failed(&m, &data::ResultModel::writeFailed);
        QVERIFY(m.setData(m.index(0, 1), QVariant()));
        QVERIFY(!m.post());
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.at(0).at(0).toString().contains(QStringLiteral("NULL")), qPrintable(failed.at(0).at(0).toString()));
        QCOMPARE(m.pendingRow(), 0);
        QVERIFY(m.value(0, 1).isNull());
        QCOMPARE(scalar(QStringLiteral("SELECT Nome FROM Cliente WHERE Ordem = 1")).toString(), QStringLiteral("Ana"));

        // corrected: the write goes through
        QVERIFY(m.setData(m.index(0, 1), QStringLiteral("Ana Maria")));
        QVERIFY(m.post());
        QCOMPARE(scalar(QStringLiteral("SELECT Nome FROM Cliente WHERE Ordem = 1")).toString(), QStringLiteral("Ana Maria"));

        // dropped: the row gets its values back
        QVERIFY(m.setData(m.index(1, 1), QVariant()));
        QVERIFY(!m.post());
        m.cancelPending();
        QCOMPARE(m.pendingRow(), -1);
        QCOMPARE(m.value(1, 1).toString(), QStringLiteral("Bia"));
    }

    // A declared primary key identifies the row; without a key or without the key column in the
    // result the grid stays read-only and says why.
    void keys_data()
    {
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("select");
        QTest::addColumn<bool>("editable");
        QTest::newRow("declared key") << "CREATE TABLE T (Codigo varchar(5) not null primary key, Nome varchar(10), Ordem int)"
                                      << "SELECT Codigo, Nome FROM T" << true;
        QTest::newRow("no key, no Ordem") << "CREATE TABLE T (Codigo varchar(5), Nome varchar(10))"
                                          << "SELECT Codigo, Nome FROM T" << false;
        QTest::newRow("Ordem that is no identity") << "CREATE TABLE T (Ordem int, Codigo varchar(5), Nome varchar(10))"
                                                   << "SELECT Ordem, Codigo, Nome FROM T" << false;
        QTest::newRow("key not in the result") << "CREATE TABLE T (Ordem int identity(1,1), Codigo varchar(5), Nome varchar(10))"
                                               << "SELECT Codigo, Nome FROM T" << false;
        QTest::newRow("no FROM") << "CREATE TABLE T (Codigo varchar(5), Nome varchar(10))"
                                 << "SELECT 'A1' AS Codigo, 'x' AS Nome" << false;
    }

    void keys()
    {
        QFETCH(QString, create);
        QFETCH(QString, select);
        QFETCH(bool, editable);
        f_->exec(create);
        f_->exec(QStringLiteral("INSERT INTO T (Codigo, Nome) VALUES ('A1', 'x'); INSERT INTO T (Codigo, Nome) VALUES ('B2', 'y')"));
        data::ResultModel &m = open(select);
        QCOMPARE(bool(m.flags(m.index(0, 1)) & Qt::ItemIsEditable), editable);
        QCOMPARE(writer_->motivo().isEmpty(), editable);
        if (!editable) {
            QVERIFY(!m.setData(m.index(0, 1), QStringLiteral("z")));
            return;
        }
        QCOMPARE(writer_->chave(), QStringList{"Codigo"});
        QVERIFY(m.setData(m.index(1, 1), QStringLiteral("z")));
        QVERIFY(m.post());
        QCOMPARE(scalar(QStringLiteral("SELECT Nome FROM T WHERE Codigo = 'B2'")).toString(), QStringLiteral("z"));
        QCOMPARE(scalar(QStringLiteral("SELECT Nome FROM T WHERE Codigo = 'A1'")).toString(), QStringLiteral("x"));
    }

    // A new result forgets the pending change and reads the catalogue again.
    void newResultForgetsPending()
    {
        createClientes();
        data::ResultModel &m = open(QStringLiteral("SELECT Ordem, Nome FROM Cliente"));
        QVERIFY(m.setData(m.index(0, 1), QStringLiteral("Zé")));
        open(QStringLiteral("SELECT Nome FROM Cliente"));
        QCOMPARE(m.pendingRow(), -1);
        QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(scalar(QStringLiteral("SELECT Nome FROM Cliente WHERE Ordem = 1")).toString(), QStringLiteral("Ana"));
    }
};

QTEST_MAIN(TestEditableResult)
#include "test_editableresult.moc"
