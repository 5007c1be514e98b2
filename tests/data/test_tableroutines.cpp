// Cria_Tabela and Total_Registros, the table routines the main window and the console share.
#include "data/connectionsingleton.h"
#include "data/dberror.h"
#include "data/tableroutines.h"
#include "shellfixture.h"
#include "testinstance.h"

#include <QTest>

using namespace vantiro::data;
using vantiro::data::test::StatementRecorder;
using vantiro::data::test::TestInstance;

class TestTableRoutines : public QObject {
    Q_OBJECT

    TestInstance instance_;
    std::unique_ptr<Connection> conn_;

private slots:
    void initTestCase()
    {
        VT_TRY(conn_ = instance_.connect());
        VT_TRY(test::exec(*conn_, QStringLiteral("CREATE DATABASE Base1; CREATE DATABASE Base2")));
        conn_->selectDatabase(QStringLiteral("Base1"));
    }

    void cleanupTestCase() { conn_.reset(); }

    // A bare name creates the table in the connection's current database; a reference names the
    // database. Either way the look-up runs in the current database.
    void createsOnceWithTheStandardKey()
    {
        StatementRecorder rec;
        VT_TRY(Cria_Tabela(*conn_, QStringLiteral("Caixa")));
        VT_TRY(Cria_Tabela(*conn_, QStringLiteral("Caixa")));
        QCOMPARE(rec.statements.count(QStringLiteral("Create Table Caixa(Ordem int identity(1,1) Not Null  CONSTRAINT "
                                                     "PK_Caixa PRIMARY KEY (Ordem) ); ")),
                 1);
        QCOMPARE(test::scalar(*conn_, QStringLiteral("select constraint_name from INFORMATION_SCHEMA.KEY_COLUMN_USAGE "
                                                     "where table_name = 'Caixa' and column_name = 'Ordem'"))
                     .toString(),
                 QStringLiteral("PK_Caixa"));
        VT_TRY(test::exec(*conn_, QStringLiteral("insert into Caixa default values; insert into Caixa default values")));
        QCOMPARE(test::column(*conn_, QStringLiteral("select Ordem from Caixa")), (QVariantList{1, 2}));
    }

    void referenceIntoAnotherDatabase()
    {
        VT_TRY(Cria_Tabela(*conn_, QStringLiteral("Base2..Livro")));
        QCOMPARE(test::scalar(*conn_, QStringLiteral("select count(*) from Base2..sysobjects where name = 'PK_Livro'")).toInt(),
                 1);
        // the look-up runs in the current database Base1, which has a Caixa: nothing is made in Base2
        VT_TRY(Cria_Tabela(*conn_, QStringLiteral("Base2..Caixa")));
        QCOMPARE(test::scalar(*conn_, QStringLiteral("select count(*) from Base2..sysobjects where xtype = 'U'")).toInt(), 1);
        // with Base2 current (the console's selected database) it is made
        conn_->selectDatabase(QStringLiteral("Base2"));
        VT_TRY(Cria_Tabela(*conn_, QStringLiteral("Base2..Caixa")));
        conn_->selectDatabase(QStringLiteral("Base1"));
        QCOMPARE(test::scalar(*conn_, QStringLiteral("select count(*) from Base2..sysobjects where xtype = 'U'")).toInt(), 2);
    }

    void aNameTheServerRefuses()
    {
        try {
            Cria_Tabela(*conn_, QStringLiteral("D'Ávila"));
            QFAIL("created");
        } catch (const DbError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Unclosed quotation mark")) ||
                         e.message().startsWith(QStringLiteral("Incorrect syntax")),
                     qPrintable(e.message()));
        }
    }

    void countsOnTheSharedConnection()
    {
        TConnectionSingleton *saved = Conexao;
        Conexao = nullptr;
        QVERIFY_THROWS_EXCEPTION(DbError, Total_Registros(QStringLiteral("Base1..Caixa")));
        Conexao = saved;
    }
};

QTEST_GUILESS_MAIN(TestTableRoutines)
#include "test_tableroutines.moc"
