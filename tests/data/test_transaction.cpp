// Transaction: commit keeps the work, leaving the scope without commit undoes it.
#include "data/connection.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/transaction.h"
#include "testinstance.h"

#include <QTest>

using namespace vantiro::data;
using vantiro::data::test::TestInstance;

class TestTransaction : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstance> instance_;
    std::unique_ptr<Connection> c_;

    qlonglong count(Connection &c) { return test::scalar(c, QStringLiteral("SELECT COUNT(*) FROM Entrega")).toLongLong(); }

private slots:
    void init()
    {
        instance_ = std::make_unique<TestInstance>();
        VT_TRY(c_ = instance_->connect());
        VT_TRY(test::exec(*c_, QStringLiteral("CREATE TABLE Entrega (Id int identity(1,1), Nome varchar(40))")));
        VT_TRY(test::exec(*c_, QStringLiteral("INSERT INTO Entrega (Nome) VALUES ('antes')")));
    }

    void cleanup()
    {
        c_.reset();
        instance_.reset();
    }

    void endings_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<qlonglong>("rows");
        QTest::newRow("commit") << "commit" << qlonglong(3);
        QTest::newRow("rollback") << "rollback" << qlonglong(1);
        QTest::newRow("scope left") << "scope" << qlonglong(1);
        QTest::newRow("error in the block") << "error" << qlonglong(1);
    }

    void endings()
    {
        QFETCH(QString, ending);
        QFETCH(qlonglong, rows);

        try {
            Transaction t(*c_);
            QVERIFY(t.isActive());
            QVERIFY(c_->inTransaction());
            test::exec(*c_, QStringLiteral("INSERT INTO Entrega (Nome) VALUES ('a'); INSERT INTO Entrega (Nome) VALUES ('b')"));
            QCOMPARE(count(*c_), 3); // visible inside the transaction
            if (ending == QLatin1String("commit"))
                t.commit();
            else if (ending == QLatin1String("rollback"))
                t.rollback();
            else if (ending == QLatin1String("error"))
                test::exec(*c_, QStringLiteral("SELECT * FROM TabelaQueNaoExiste"));
            QCOMPARE(t.isActive(), ending == QLatin1String("scope") || ending == QLatin1String("error"));
        } catch (const DbError &e) {
            QCOMPARE(ending, QStringLiteral("error"));
            QCOMPARE(e.number(), 208);
        }
        QVERIFY(!c_->inTransaction());
        QCOMPARE(count(*c_), rows);

        // Another session sees the same outcome.
        auto other = instance_->connect();
        QCOMPARE(count(*other), rows);
    }

    void endingTwiceFails()
    {
        Transaction t(*c_);
        t.commit();
        QVERIFY(!t.isActive());
        QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
        QVERIFY_THROWS_EXCEPTION(DbError, t.rollback());
    }

    void closedConnectionCannotBegin()
    {
        Connection closed;
        QVERIFY_THROWS_EXCEPTION(DbError, Transaction{closed});
    }

    // The transaction belongs to the session, so a connection sharing it takes part.
    void sharedSessionTakesPart()
    {
        Connection second;
        VT_TRY(second.assignConnect(*c_));
        {
            Transaction t(*c_);
            QVERIFY(second.inTransaction());
            VT_TRY(test::exec(second, QStringLiteral("INSERT INTO Entrega (Nome) VALUES ('pela segunda')")));
        }
        QVERIFY(!second.inTransaction());
        QCOMPARE(count(second), 1);
    }
};

QTEST_GUILESS_MAIN(TestTransaction)
#include "test_transaction.moc"
