// INSERT scripts: the statement text (quoting, the last-column true/false rule, the chosen table)
// and a round trip: the script of a result, run on a second database, gives the same rows.
#include "console/insertscript.h"
#include "console/resultexports.h"
#include "resultfixture.h"

#include <QFile>
#include <QTest>

using namespace vantiro;
using namespace vantiro::console;
using vantiro::console::test::ResultFixture;

class TestInsertScript : public QObject {
    Q_OBJECT

    std::unique_ptr<ResultFixture> f_;

    AbaExportacao aba()
    {
        AbaExportacao a;
        a.model = f_->model.get();
        return a;
    }

    static QList<QVariantList> rows(data::Connection &c, const QString &sql)
    {
        QList<QVariantList> result;
        data::Query q(&c);
        q.setSql(sql);
        for (q.open(); !q.isEof(); q.next())
            result.append(q.row());
        return result;
    }

    static const char *table() {
        return "(Id int, Ativo bit, Nome varchar(40), Valor money, Taxa decimal(9,4), Peso float, "
               "Quando datetime, Dia date, Hora time, Pago bit)";
    }

private slots:
    void init() { f_ = std::make_unique<ResultFixture>(); }
    void cleanup() { f_.reset(); }

    // The line of one row, exactly, into the table chosen in the drop-down.
    void statementText()
    {
        f_->exec(QStringLiteral("CREATE TABLE Origem (Id int, Nome varchar(20), Ativo bit, Pago bit);"
                                "INSERT INTO Origem VALUES (1, 'O''Hara', 1, 0)"));
        f_->open(QStringLiteral("SELECT Id, Nome, Ativo, Pago FROM Origem"));
        QVERIFY(GerarInserts(aba(), QStringLiteral("Destino"), f_->folder(), QStringLiteral("Insert1.txt")));
        const QString path = f_->folder() + QStringLiteral("Insert1.txt");
        QCOMPARE(f_->bytes(path),
                 QByteArray(" INSERT INTO Destino (Id,Nome,Ativo,Pago) VALUES ('1','O''Hara','True',0) ;\r\n"));
        QCOMPARE(f_->opened, QStringList{path});
        // The file is named: no program may be there to open it.
        QCOMPARE(f_->shown().size(), size_t(1));
        QCOMPARE(f_->shown().front().text, QStringLiteral("Arquivos Gerado em => ") + QDir::toNativeSeparators(path));
    }

    // The script of a result run on a second database gives the same rows.
    void roundTrip()
    {
        f_->exec(QStringLiteral("CREATE TABLE Origem ") + QLatin1String(table()));
        f_->exec(QStringLiteral(
            "INSERT INTO Origem VALUES (1, 1, 'D''Ávila & filhos', 1234.5678, 0.0001, 1.5e-7, "
            "'2026-03-01T10:30:05.123', '2026-12-14', '23:59:58', 1);"
            "INSERT INTO Origem VALUES (2, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0);"
            "INSERT INTO Origem VALUES (3, NULL, '', 0.5, 12345.6789, 3.25, '1999-12-31', '2000-02-29', '00:00:00', NULL);"
            "INSERT INTO Origem VALUES (4, 1, ' espaços à esquerda', 0, 0, 0, '2026-01-02 03:04:05', NULL, NULL, 1)"));
        f_->open(QStringLiteral("SELECT * FROM Origem"));
        QVERIFY(GerarInserts(aba(), QStringLiteral("Destino"), f_->folder(), QStringLiteral("Insert2.txt")));

        f_->exec(QStringLiteral("CREATE DATABASE Segunda"));
        auto second = std::make_unique<data::Connection>();
        second->setServer(f_->instanceFolder());
        second->setDatabase(QStringLiteral("Segunda"));
        VT_TRY(second->open());
        VT_TRY(data::test::exec(*second, QStringLiteral("SET DATEFORMAT dmy; CREATE TABLE Destino ") + QLatin1String(table())));
        const QString script = QString::fromUtf8(f_->bytes(f_->folder() + QStringLiteral("Insert2.txt")));
        QVERIFY(script.endsWith(QLatin1String("\r\n")));
        const QStringList lines = script.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        VT_TRY(data::test::exec(*second, QStringLiteral("SET DATEFORMAT dmy")));
        for (const QString &line : lines)
            VT_TRY(data::test::exec(*second, line));

        const auto expected = rows(*f_->connection, QStringLiteral("SELECT * FROM Origem ORDER BY Id"));
        const auto got = rows(*second, QStringLiteral("SELECT * FROM Destino ORDER BY Id"));
        QCOMPARE(got.size(), expected.size());
        for (qsizetype r = 0; r < got.size(); ++r) {
            for (qsizetype c = 0; c < got[r].size(); ++c) {
                const QVariant &a = got[r][c];
                const QVariant &b = expected[r][c];
                QVERIFY2(a.isNull() == b.isNull() && (a.isNull() || a == b),
                         qPrintable(QStringLiteral("row %1 column %2: %3 / %4").arg(r).arg(c).arg(a.toString(), b.toString())));
            }
        }
        second.reset();
    }

    // Negative numbers: the quoted texts convert back into the money and decimal columns.
    void negativeNumbersRoundTrip()
    {
        f_->exec(QStringLiteral("CREATE TABLE Origem (Id int, Valor money, Taxa decimal(9,4));"
                                "INSERT INTO Origem VALUES (1, -0.5, -12345.6789)"));
        f_->open(QStringLiteral("SELECT * FROM Origem"));
        QVERIFY(GerarInserts(aba(), QStringLiteral("Origem"), f_->folder(), QStringLiteral("Insert1.txt")));
        const QString line = QString::fromUtf8(f_->bytes(f_->folder() + QStringLiteral("Insert1.txt"))).trimmed();
        QCOMPARE(line, QStringLiteral("INSERT INTO Origem (Id,Valor,Taxa) VALUES ('1','-0.5','-12345.6789') ;"));
        f_->exec(QStringLiteral("DELETE FROM Origem"));
        VT_TRY(data::test::exec(*f_->connection, line));
        QCOMPARE(data::test::scalar(*f_->connection, QStringLiteral("SELECT Valor FROM Origem")).toDouble(), -0.5);
        QCOMPARE(data::test::scalar(*f_->connection, QStringLiteral("SELECT Taxa FROM Origem")).toDouble(), -12345.6789);
    }

    // No rows: nothing written, nothing opened, nothing shown. A missing folder: silently nothing.
    void silentEnds()
    {
        f_->exec(QStringLiteral("CREATE TABLE Origem (Id int); INSERT INTO Origem VALUES (1)"));
        f_->open(QStringLiteral("SELECT Id FROM Origem WHERE Id = 2"));
        QVERIFY(!GerarInserts(aba(), QStringLiteral("Origem"), f_->folder(), QStringLiteral("Insert1.txt")));
        f_->open(QStringLiteral("SELECT Id FROM Origem"));
        QVERIFY(!GerarInserts(aba(), QStringLiteral("Origem"), f_->folder() + QStringLiteral("falta/"),
                              QStringLiteral("Insert1.txt")));
        QVERIFY(f_->opened.isEmpty());
        QVERIFY(f_->shown().empty());
        QVERIFY(!QFile::exists(f_->folder() + QStringLiteral("Insert1.txt")));
    }
};

QTEST_MAIN(TestInsertScript)
#include "test_insertscript.moc"
