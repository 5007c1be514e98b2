// The ODBC layer for real, through unixODBC and Debian's SQLite ODBC driver ("SQLite3"), which
// takes the same ODBC calls a SQL Server does through FreeTDS: connecting, statements and their
// result sets, rows affected, parameters, column types, errors, fetching on demand, transactions,
// and one session shared by two connections.
#include "data/connection.h"
#include "data/dberror.h"
#include "data/providerregistry.h"
#include "data/query.h"
#include "data/sqlserver/freetds.h"
#include "data/sqlserver/odbcsession.h"
#include "data/transaction.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vantiro::data;

namespace {

const QString kDriver = QStringLiteral("SQLite3");

OdbcSession::Options options()
{
    OdbcSession::Options o;
    o.cleanMessage = sqlserver::cleanMessage;
    return o;
}

// StepAPI=1: the driver steps through a SELECT as rows are fetched instead of loading it whole.
QString connectionStringFor(const QString &file)
{
    return QStringLiteral("Driver=%1;Database=%2;StepAPI=1").arg(kDriver, file);
}

// The SQLite file of a connection through this provider is its server setting.
class SqliteOdbcProvider : public Provider {
public:
    QString name() const override { return QStringLiteral("SQLite ODBC"); }
    std::shared_ptr<ProviderSession> openSession(const ConnectionSettings &settings) override
    {
        return OdbcSession::open(connectionStringFor(settings.server), options());
    }
};

// Every row of a batch's result sets, as text: fields joined by '|', rows by '\n', sets by ';'.
QString rowsOf(ProviderResult &r)
{
    QStringList sets;
    while (r.nextResultSet()) {
        QStringList rows;
        QVariantList row;
        while (r.fetch(row)) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            rows << cells.join(QLatin1Char('|'));
        }
        sets << rows.join(QLatin1Char('\n'));
    }
    return sets.join(QLatin1Char(';'));
}

} // namespace

class TestOdbcSession : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int files_ = 0;
    std::shared_ptr<OdbcSession> session_;

    QString newFile() { return dir_.filePath(QStringLiteral("banco%1.db").arg(++files_)); }

    QString run(const QString &sql, const Parameters &params = {})
    {
        auto r = session_->execute(sql, params);
        return rowsOf(*r);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QProcess odbcinst;
        odbcinst.start(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-d")});
        QVERIFY(odbcinst.waitForFinished());
        QVERIFY2(odbcinst.readAllStandardOutput().contains("[SQLite3]"),
                 "the SQLite3 ODBC driver (Debian package libsqliteodbc) is not registered with unixODBC");
        ProviderRegistry::instance().add(std::make_shared<SqliteOdbcProvider>());
    }

    void init()
    {
        session_ = OdbcSession::open(connectionStringFor(newFile()), options());
        run(QStringLiteral("create table Entregas (Ordem integer primary key, Cliente varchar(40) not null, "
                           "Valor money, Data datetime, Dia date, Pago bit, Peso float, Foto varbinary(100))"));
    }

    void cleanup() { session_.reset(); }

    void connectFailuresCarryTheDriversText_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("expected"); // start of the message
        QTest::newRow("unknown driver") << "Driver=NoSuchDriver;Database=x" << "Can't open lib 'NoSuchDriver'";
        QTest::newRow("file in a missing folder") << "Driver=SQLite3;Database=" + dir_.filePath("nada/x.db") << "";
    }

    void connectFailuresCarryTheDriversText()
    {
        QFETCH(QString, connection);
        QFETCH(QString, expected);
        try {
            OdbcSession::open(connection, options());
            QFAIL("connected");
        } catch (const DbError &e) {
            QVERIFY2(!e.message().isEmpty() && !e.message().startsWith(QLatin1Char('[')), qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(expected), qPrintable(e.message()));
        }
    }

    void rowsAffectedAndTypedValues()
    {
        auto insert = session_->execute(
            QStringLiteral("insert into Entregas (Cliente, Valor, Data, Dia, Pago, Peso, Foto) "
                           "values ('JOSÉ D''ÁVILA', 12.5, '2026-12-14 10:30:00.123', '2026-12-14', 1, 2.25, x'0A0B')"));
        QVERIFY(!insert->nextResultSet());
        QCOMPARE(insert->rowsAffected(), qint64(1));
        QVERIFY(insert->fields().isEmpty());
        run(QStringLiteral("insert into Entregas (Cliente) values ('ANA')"));
        auto update = session_->execute(QStringLiteral("update Entregas set Peso = 1 where Cliente <> ''"));
        QVERIFY(!update->nextResultSet());
        QCOMPARE(update->rowsAffected(), qint64(2));
        auto none = session_->execute(QStringLiteral("delete from Entregas where Cliente = 'NINGUÉM'"));
        QVERIFY(!none->nextResultSet());
        QCOMPARE(none->rowsAffected(), qint64(0));

        auto r = session_->execute(QStringLiteral("select Ordem, Cliente, Valor, Data, Dia, Pago, Peso, Foto, "
                                                  "'x' || Cliente as Rotulo from Entregas order by Ordem"));
        QVERIFY(r->nextResultSet());
        const FieldList &f = r->fields();
        QCOMPARE(f.size(), 9);
        const QStringList names{"Ordem", "Cliente", "Valor", "Data", "Dia", "Pago", "Peso", "Foto", "Rotulo"};
        const QStringList types{"int", "varchar", "money", "datetime", "date", "bit", "float", "varbinary", "varchar"};
        for (int i = 0; i < f.size(); ++i) {
            QCOMPARE(f[i].name, names[i]);
            QCOMPARE(f[i].typeName, types[i]);
        }
        QCOMPARE(f[1].length, 40);
        QVERIFY(f[2].nullable);
        QCOMPARE(f[2].scale, 4);

        QVariantList row;
        QVERIFY(r->fetch(row));
        QCOMPARE(row.size(), 9);
        QCOMPARE(row[0], QVariant(qlonglong(1)));
        QCOMPARE(row[1], QVariant(QStringLiteral("JOSÉ D'ÁVILA")));
        QCOMPARE(row[2], QVariant(12.5));
        QCOMPARE(row[3], QVariant(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 0, 123))));
        QCOMPARE(row[4], QVariant(QDate(2026, 12, 14)));
        QCOMPARE(row[5], QVariant(true));
        QCOMPARE(row[6], QVariant(1.0));
        QCOMPARE(row[7], QVariant(QByteArray("\x0A\x0B")));
        QCOMPARE(row[8], QVariant(QStringLiteral("xJOSÉ D'ÁVILA")));

        // NULLs come as null values of the column's Qt type
        QVERIFY(r->fetch(row));
        for (int i : {2, 3, 4, 5, 7}) {
            QVERIFY2(row[i].isNull(), qPrintable(names[i]));
            QCOMPARE(row[i].metaType(), f[i].metaType());
        }
        QVERIFY(!r->fetch(row));
        QVERIFY(!r->nextResultSet());
        QVERIFY(r->fields().isEmpty());
    }

    void longTextAndBinaryArriveWhole()
    {
        const QString text = QString(QStringLiteral("ção-")).repeated(5000); // past the driver's chunk size
        const QByteArray bytes = QByteArray(30000, '\x7F') + QByteArray("fim");
        QCOMPARE(run(QStringLiteral("select length(@t), length(@b)"), {{"t", text}, {"b", bytes}}),
                 QStringLiteral("20000|30003"));
        auto r = session_->execute(QStringLiteral("select @t, @b"), {{"t", text}, {"b", bytes}});
        QVERIFY(r->nextResultSet());
        QVariantList row;
        QVERIFY(r->fetch(row));
        QCOMPARE(row[0].toString(), text);
    }

    void parametersTravelAsValues()
    {
        const QDateTime when(QDate(2026, 12, 14), QTime(8, 7, 6, 543));
        const Parameters p{{"Cliente", QStringLiteral("O'BRIEN -- ' OR 1=1")},
                           {"Valor", 1234.5},
                           {"Data", when},
                           {"Dia", QDate(2026, 1, 2)},
                           {"Pago", false},
                           {"Foto", QByteArray("\x00\x01", 2)},
                           {"Peso", qlonglong(5000000000LL)}};
        auto insert = session_->execute(QStringLiteral("insert into Entregas (Cliente, Valor, Data, Dia, Pago, Foto, Peso) "
                                                       "values (@Cliente, @valor, @DATA, @Dia, @Pago, @Foto, @Peso)"),
                                        p);
        QVERIFY(!insert->nextResultSet());
        QCOMPARE(insert->rowsAffected(), qint64(1));
        QCOMPARE(run(QStringLiteral("select Cliente, Valor, Data, Dia, Pago, hex(Foto), cast(Peso as integer) from Entregas")),
                 QStringLiteral("O'BRIEN -- ' OR 1=1|1234.5|") + when.toString(Qt::ISODateWithMs)
                     + QStringLiteral("|2026-01-02|false|0001|5000000000"));

        // the same name twice, a name in a string left alone, a NULL value
        QCOMPARE(run(QStringLiteral("select count(*), '@Nome' from Entregas where Cliente = @Nome or Cliente like @nome || '%'"),
                     {{"Nome", QStringLiteral("O'BRIEN")}}),
                 QStringLiteral("1|@Nome"));
        QCOMPARE(run(QStringLiteral("select @v is null, @w"), {{"v", QVariant()}, {"w", QVariant(QMetaType::fromType<QString>())}}),
                 QStringLiteral("1|NULL"));
        try {
            run(QStringLiteral("select @p"), {{"p", QVariant::fromValue(QPoint(1, 2))}});
            QFAIL("a point was sent");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("QPoint")), qPrintable(e.message()));
        }
    }

    void errorsCarryTheDriversTextAndTheSessionGoesOn()
    {
        try {
            run(QStringLiteral("select * from Nada"));
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("no such table: Nada")), qPrintable(e.message()));
        }
        try {
            run(QStringLiteral("insert into Entregas (Cliente) values (NULL)"));
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("NOT NULL")), qPrintable(e.message()));
            QVERIFY(!e.message().startsWith(QLatin1Char('[')));
        }
        QCOMPARE(run(QStringLiteral("select count(*) from Entregas")), QStringLiteral("0"));
    }

    // The driver steps through the SELECT as rows are asked for: the rows before the one whose
    // expression fails arrive, and the failure comes only when that row is fetched.
    void rowsAreFetchedOnDemand()
    {
        auto r = session_->execute(QStringLiteral(
            "select i, case when i < 1000 then i else abs(-9223372036854775807 - 1) end from "
            "(with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000) select i from n)"));
        QVERIFY(r->nextResultSet());
        QVariantList row;
        int fetched = 0;
        try {
            while (r->fetch(row)) {
                ++fetched;
                QCOMPARE(row[0].toLongLong(), qlonglong(fetched));
            }
            QFAIL("the failing row was never reached");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("integer overflow")), qPrintable(e.message()));
        }
        QCOMPARE(fetched, 999);
    }

    void secondBatchWhileTheFirstIsBeingRead()
    {
        run(QStringLiteral("insert into Entregas (Cliente) values ('A')"));
        run(QStringLiteral("insert into Entregas (Cliente) values ('B')"));
        auto first = session_->execute(QStringLiteral("select Cliente from Entregas order by Ordem"));
        QVERIFY(first->nextResultSet());
        QVariantList row;
        QVERIFY(first->fetch(row));
        QCOMPARE(row[0].toString(), QStringLiteral("A"));
        // the first result is moved to memory; the statement is free for the second
        QCOMPARE(run(QStringLiteral("select count(*) from Entregas")), QStringLiteral("2"));
        QVERIFY(first->fetch(row));
        QCOMPARE(row[0].toString(), QStringLiteral("B"));
        QVERIFY(!first->fetch(row));
        QVERIFY(!first->nextResultSet());
    }

    void transactionsThroughTheSession()
    {
        QVERIFY(!session_->inTransaction());
        session_->beginTransaction();
        QVERIFY(session_->inTransaction());
        run(QStringLiteral("insert into Entregas (Cliente) values ('T')"));
        session_->rollbackTransaction();
        QVERIFY(!session_->inTransaction());
        QCOMPARE(run(QStringLiteral("select count(*) from Entregas")), QStringLiteral("0"));

        session_->beginTransaction();
        QVERIFY_THROWS_EXCEPTION(DbError, session_->beginTransaction());
        run(QStringLiteral("insert into Entregas (Cliente) values ('T')"));
        session_->commitTransaction();
        QVERIFY_THROWS_EXCEPTION(DbError, session_->commitTransaction());
        // a second session on the file sees the committed row
        auto other = OdbcSession::open(connectionStringFor(dir_.filePath(QStringLiteral("banco%1.db").arg(files_))), options());
        QCOMPARE(rowsOf(*other->execute(QStringLiteral("select Cliente from Entregas"))), QStringLiteral("T"));
    }

    // Connection, Query and Transaction over the ODBC session, and one session shared by two
    // connection objects.
    void connectionsShareOneOdbcSession()
    {
        Connection a;
        a.setProviderName(QStringLiteral("SQLite ODBC"));
        a.setServer(newFile());
        a.setPassword(QStringLiteral("segredo"));
        a.open();
        QVERIFY(!a.connectionString().contains(QStringLiteral("segredo")));
        {
            Query q(&a);
            q.setSql(QStringLiteral("create table t (n int)"));
            q.execSql();
        }
        Connection b;
        b.assignConnect(a);
        QCOMPARE(b.session(), a.session());
        {
            Transaction t(a);
            QVERIFY(b.inTransaction());
            Query q(&b);
            q.setSql(QStringLiteral("insert into t (n) values (@n)"));
            q.bindValue(QStringLiteral("n"), 7);
            QCOMPARE(q.execSql(), qint64(1));
            // left without commit: rolled back
        }
        QVERIFY(!a.inTransaction());
        Query count(&a);
        count.setSql(QStringLiteral("select count(*) from t"));
        count.open();
        QCOMPARE(count.value(0).toLongLong(), qlonglong(0));

        Transaction t(b);
        Query insert(&a);
        insert.setSql(QStringLiteral("insert into t (n) values (8)"));
        insert.execSql();
        t.commit();
        Query list(&b);
        list.setSql(QStringLiteral("select n from t"));
        list.open();
        QVERIFY(!list.isEof());
        QCOMPARE(list.value(0).toLongLong(), qlonglong(8));
    }
};

QTEST_GUILESS_MAIN(TestOdbcSession)
#include "test_odbcsession.moc"
