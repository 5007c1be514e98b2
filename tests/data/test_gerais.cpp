// TGerais: running a statement with its error box, fetching one value, checking for and creating
// the main database.
#include "data/dberror.h"
#include "data/gerais.h"
#include "shellfixture.h"
#include "testinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTest>

using namespace vantiro::data;
using vantiro::data::test::ShellFixture;
using vantiro::data::test::StatementRecorder;
using vantiro::data::test::TestInstance;

// The slots share one server, one connection and one table, and they run in the order declared.
// retornaOCN reads row 1 as first inserted (CAIXA, 7), and executeQry then changes both fields, so
// swapping the two breaks the expected values. cleanup runs after every slot and every table row,
// cleanupTestCase once at the end.
class TestGerais : public QObject {
    Q_OBJECT

    // One instance for the whole run with a small table to read from.
    TestInstance instance_;
    // Declared after the instance, so it is destroyed before it; cleanupTestCase already lets it
    // go while the instance is still there.
    std::unique_ptr<Connection> conn_;

private slots:
    void initTestCase()
    {
        VT_TRY(conn_ = instance_.connect());
        VT_TRY(test::exec(*conn_, QStringLiteral("CREATE DATABASE QN_Teste")));
        // Makes the new database current, so that the statements below and in the tests can name
        // Itens without qualifying it.
        conn_->selectDatabase(QStringLiteral("QN_Teste"));
        VT_TRY(test::exec(*conn_, QStringLiteral("Create Table Itens (Ordem int identity(1,1) not null, Nome Varchar(40), "
                                                 "Quantidade Int, Valor Money, Data DateTime, Ativo bit)")));
        // Becomes Ordem 1. With DateFormat dmy the text 02/01/2023 is 2 January; read month first
        // it would be stored as 1 February.
        VT_TRY(test::exec(*conn_, QStringLiteral("Set DateFormat dmy; Insert Into Itens (Nome, Quantidade, Valor, Data, Ativo) "
                                                 "Values ('CAIXA', 7, 12.5, '02/01/2023 10:00:00', 1)")));
        // Becomes Ordem 2, with NULL in Quantidade and in the columns left out. The doubled quote
        // stores the name D'ÁVILA.
        VT_TRY(test::exec(*conn_, QStringLiteral("Insert Into Itens (Nome, Quantidade) Values ('D''ÁVILA', NULL)")));
    }

    void cleanupTestCase() { conn_.reset(); }

    // Each row names a table, a condition and an expression to return, which the method joins into
    // one Select; the result comes back as text whatever the column's type.
    void retornaOCN_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("condicao");
        QTest::addColumn<QString>("retornar");
        QTest::addColumn<QString>("nome"); // bound as @Nome when not null
        QTest::addColumn<QString>("expected");

        QTest::newRow("integer") << "Itens" << "Nome = 'CAIXA'" << "Quantidade" << QString() << "7";
        // -1 is the answer for no matching row; the next row shows that a matching row holding
        // NULL gives empty text, so callers can tell the two apart.
        QTest::newRow("no row") << "Itens" << "Nome = 'NADA'" << "Quantidade" << QString() << "-1";
        QTest::newRow("NULL is empty, not -1") << "Itens" << "Ordem = 2" << "Quantidade" << QString() << "";
        // The condition goes in as it is, right after Where, so it can carry an Order By.
        // Descending order puts Ordem 2 first, and that first row is the one returned.
        QTest::newRow("first of several rows") << "Itens" << "1=1 Order By Ordem Desc" << "Ordem" << QString() << "2";
        QTest::newRow("expression") << "Itens" << "Ordem = 1" << "Nome + '-' + Nome" << QString() << "CAIXA-CAIXA";
        QTest::newRow("qualified table") << "QN_Teste..Itens" << "Ordem = 1" << "Nome" << QString() << "CAIXA";
        // Matches only because the method puts Set DateFormat dmy before its Select, the same
        // order the row was inserted with.
        QTest::newRow("date text read day first") << "Itens" << "Data = '02/01/2023 10:00:00'" << "Ordem" << QString() << "1";
        // A bound value is given as typed, D'ÁVILA with its single quote, where a literal inside
        // the condition would need the quote doubled.
        QTest::newRow("typed text bound") << "Itens" << "Nome = @Nome" << "Ordem" << "D'ÁVILA" << "2";
        QTest::newRow("bit") << "Itens" << "Ordem = 1" << "Ativo" << QString() << "1";
    }

    void retornaOCN()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, condicao);
        QFETCH(QString, retornar);
        QFETCH(QString, nome);

        ShellFixture fx;
        TGerais gerais(*conn_);
        BoundValues values;
        // Null, not empty, means nothing to bind, so a row could still bind an empty text.
        if (!nome.isNull())
            values.emplace_back(QStringLiteral("Nome"), nome);
        // Created after the setup, so that the list holds what Retorna_O_C_N sends and nothing
        // else.
        StatementRecorder recorder;
        QString value;
        VT_TRY(value = gerais.Retorna_O_C_N(*conn_, tabela, condicao, retornar, values));
        QTEST(value, "expected");
        // The whole text is compared, spaces included. In the bound row it still reads @Nome,
        // since the value travels apart from the statement.
        QCOMPARE(recorder.statements,
                 QStringList{QStringLiteral(" Set DateFormat dmy;  Select ") + retornar + QStringLiteral(" Campo From ") +
                             tabela + QStringLiteral(" Where ") + condicao});
        QVERIFY(fx.notifier.messages.isEmpty());
    }

    // A failed lookup reaches the caller as DbError with the server's message and shows no box,
    // unlike ExecuteQry. If nothing were raised, the message would stay empty and the comparison
    // would fail.
    void retornaOCNErrorRaisesWithoutBox()
    {
        ShellFixture fx;
        TGerais gerais(*conn_);
        QString message;
        try {
            gerais.Retorna_O_C_N(*conn_, QStringLiteral("Nada"), QStringLiteral("1=1"), QStringLiteral("Ordem"));
        } catch (const DbError &e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("Invalid object name 'Nada'."));
        QVERIFY(fx.notifier.messages.isEmpty());
    }

    // Rows build on one another: the table is not reset between them, so each probe sees what
    // earlier rows left behind.
    void executeQry_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("nome"); // bound as @Nome
        QTest::addColumn<QString>("error"); // empty when the statement succeeds
        QTest::addColumn<QString>("probe"); // what the table says afterwards
        QTest::addColumn<QString>("expected");

        QTest::newRow("succeeds") << "Update Itens Set Quantidade = 8 Where Ordem = 1" << QString() << QString()
                                  << "Select Quantidade From Itens Where Ordem = 1" << "8";
        // Both updates go in one call; finding 10 and not 9 shows that the second one ran too.
        QTest::newRow("several statements") << "Update Itens Set Quantidade = 9 Where Ordem = 1; Update Itens Set Quantidade = 10 Where Ordem = 1"
                                            << QString() << QString() << "Select Quantidade From Itens Where Ordem = 1" << "10";
        QTest::newRow("typed text bound") << "Update Itens Set Nome = @Nome Where Ordem = 1" << "O'HARA; DROP" << QString()
                                          << "Select Nome From Itens Where Ordem = 1" << "O'HARA; DROP";
        // The probe still counts the two rows of initTestCase, so the failed insert left the table
        // as it was.
        QTest::newRow("fails") << "Insert Into Nada (X) Values (1)" << QString() << "Invalid object name 'Nada'."
                               << "Select count(*) From Itens" << "2";
        // Expects the 10 set by the row with several statements, so run by itself this row would
        // find another value.
        QTest::newRow("conversion fails") << "Update Itens Set Quantidade = 'muitos' Where Ordem = 1" << QString()
                                          << "Conversion failed when converting the varchar value 'muitos' to data type int."
                                          << "Select Quantidade From Itens Where Ordem = 1" << "10";
    }

    void executeQry()
    {
        QFETCH(QString, sql);
        QFETCH(QString, nome);
        QFETCH(QString, error);
        QFETCH(QString, probe);

        ShellFixture fx;
        TGerais gerais(*conn_);
        BoundValues values;
        if (!nome.isNull())
            values.emplace_back(QStringLiteral("Nome"), nome);
        QString raised;
        bool result = false;
        try {
            result = gerais.ExecuteQry(*conn_, sql, values);
        } catch (const DbError &e) {
            raised = e.message();
        }
        QCOMPARE(raised, error);
        if (error.isEmpty()) {
            QVERIFY(result);
            QVERIFY(fx.notifier.messages.isEmpty());
        } else {
            // A failure is reported twice over: the box shows the message after "Erro: ", and the
            // same DbError still reaches the caller. Exactly one box is allowed.
            QCOMPARE(fx.notifier.messages, QStringList{QStringLiteral("error: Erro: ") + error});
        }
        QTEST(test::scalar(*conn_, probe).toString(), "expected");
    }

    void existeBase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("present") << "QN_Teste" << true;
        // The name is matched without regard to case; this comes from the comparison on the
        // server, as the statement checked below carries the name as given.
        QTest::newRow("other case") << "qn_teste" << true;
        QTest::newRow("system database") << "master" << true;
        QTest::newRow("absent") << "QN_Nada" << false;
        QTest::newRow("quote, absent") << "QN_D'Nada" << false;
        QTest::newRow("quote, present") << "QN_D'Ávila" << true;
    }

    void existeBase()
    {
        QFETCH(QString, name);
        TGerais gerais(*conn_);
        // Makes the database for the row that expects a quoted name to be present. DB_ID is NULL
        // while it does not exist, so only the first row creates it. This runs before the recorder
        // starts and so stays out of its list.
        VT_TRY(test::exec(*conn_, QStringLiteral("IF DB_ID('QN_D''Ávila') IS NULL CREATE DATABASE [QN_D'Ávila]")));
        StatementRecorder recorder;
        bool exists = false;
        VT_TRY(exists = gerais.Existe_Base(name));
        QTEST(exists, "expected");
        // The name goes into the statement as a literal with its quotes doubled: QN_D'Nada is sent
        // as QN_D''Nada.
        QString quoted = name;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        QCOMPARE(recorder.statements,
                 QStringList{QStringLiteral(" SELECT name FROM sys.databases Where name = '") + quoted + QLatin1Char('\'')});
    }

    void nomeServidor()
    {
        TGerais gerais(*conn_);
        StatementRecorder recorder;
        QString name;
        VT_TRY(name = gerais.Nome_Servidor(*conn_));
        QCOMPARE(name, QSysInfo::machineHostName()); // the embedded server runs on this machine
        QCOMPARE(recorder.statements,
                 QStringList{QStringLiteral("SELECT SERVERPROPERTY('ComputerNamePhysicalNetBIOS') Servidor")});
    }

    // Three things decide the outcome: whether the database exists, whether the call comes from
    // the server's own machine, and whether the folder can be made. An existing database ends the
    // call without a message on either machine.
    void criaBanco_data()
    {
        QTest::addColumn<bool>("onServer");    // whether this computer is the server's machine
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("c");
        QTest::addColumn<bool>("blockFolder"); // the base folder lies below a regular file
        // Null and empty differ here: null sends criaBanco down the branch where nothing was
        // created, while empty means the files lie directly in the base folder.
        QTest::addColumn<QString>("subfolder"); // where the files go below P; null: nothing is created
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("aborted");

        const QString name = QStringLiteral("QN_Novo");
        const QStringList created{QStringLiteral("confirmation: Base QN_Novo criada com sucesso!")};
        QTest::newRow("workstation, missing") << false << name << "" << false << QString()
                                              << QStringList{"information: Favor executar esse procedimento no servidor"} << false;
        QTest::newRow("workstation, present") << false << "QN_Teste" << "" << false << QString() << QStringList() << false;
        QTest::newRow("server, no server text") << true << name << "" << false << "" << created << false;
        // The text after the backslash names the subfolder, so LOJA01\\VANTIRO gives VANTIRO.
        QTest::newRow("server, host and instance") << true << name << "LOJA01\\VANTIRO" << false << "VANTIRO" << created << false;
        // The subfolder is cut to 30 characters, here INSTANCIA_COM_UM_NOME_MUITO_CO.
        QTest::newRow("server, long instance") << true << name << "LOJA01\\INSTANCIA_COM_UM_NOME_MUITO_COMPRIDO" << false
                                               << "INSTANCIA_COM_UM_NOME_MUITO_CO" << created << false;
        // With no backslash the whole text is used, cut to the same 30 characters, which also
        // drops the ,1433 at its end.
        QTest::newRow("server, long text without backslash") << true << name << "SERVIDOR_DA_LOJA_NUMERO_UM_DO_CENTRO,1433"
                                                             << false << "SERVIDOR_DA_LOJA_NUMERO_UM_DO_" << created << false;
        QTest::newRow("server, present") << true << "QN_Teste" << "" << false << QString() << QStringList() << false;
        QTest::newRow("server, folder cannot be made")
            << true << name << "" << true << QString() << QStringList{"error: Erro ao criar ou base QN_Novo existente!"} << true;
    }

    void criaBanco()
    {
        QFETCH(bool, onServer);
        QFETCH(QString, database);
        QFETCH(QString, c);
        QFETCH(bool, blockFolder);
        QFETCH(QString, subfolder);
        QFETCH(QStringList, messages);
        QFETCH(bool, aborted);

        ShellFixture fx;
        QString p = fx.folder() + QStringLiteral("/Quenor/");
        // Puts a regular file where the path needs a folder, so that making anything below it
        // fails.
        if (blockFolder) {
            QFile blocker(fx.folder() + QStringLiteral("/arquivo"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            p = fx.folder() + QStringLiteral("/arquivo/Quenor/");
        }
        TGerais gerais(*conn_);
        QString server;
        VT_TRY(server = gerais.Nome_Servidor(*conn_));
        // The name the server reports stands for its own machine; adding a suffix makes it a
        // different computer.
        const QString micro = onServer ? server : server + QStringLiteral("-ESTACAO");
        // Taken before the call, since for the rows that create nothing the test has to show that
        // the state did not change.
        bool wasThere = false;
        VT_TRY(wasThere = gerais.Existe_Base(database));

        // Filled from the recorder right after the call, so the Existe_Base query further down is
        // not in it and its last entry is the last statement Cria_Banco sent.
        QStringList sent;
        bool threw = false;
        {
            StatementRecorder recorder;
            try {
                gerais.Cria_Banco(true, p, database, c, micro);
            } catch (const OperationAborted &e) {
                threw = true;
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Operation aborted"));
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
            sent = recorder.statements;
        }
        QCOMPARE(threw, aborted);
        QCOMPARE(fx.notifier.messages, messages);

        bool exists = false;
        VT_TRY(exists = gerais.Existe_Base(database));
        if (subfolder.isNull()) {
            QCOMPARE(exists, wasThere);
            // only a failed attempt sends the creation, as its last statement
            for (const QString &sql : std::as_const(sent))
                QVERIFY2(!sql.contains(QStringLiteral("CREATE DATABASE")) || (aborted && &sql == &sent.last()), qPrintable(sql));
            // The failing row must end with the creation statement, and the others must not. The
            // empty check comes first because last() may not be called on an empty list.
            QCOMPARE(!sent.isEmpty() && sent.last().startsWith(QStringLiteral(" CREATE DATABASE QN_Novo ")), aborted);
            if (!onServer)
                QVERIFY(!QFileInfo::exists(p)); // a workstation makes no folder either
            // What follows holds only for a database that was created.
            return;
        }

        QVERIFY(exists);
        // An empty subfolder leaves two slashes in a row. The expected statement keeps them, and
        // cleanPath joins them before the file is looked for on disk.
        const QString folder = p + subfolder + QLatin1Char('/');
        QCOMPARE(sent.last(),
                 QStringLiteral(" CREATE DATABASE QN_Novo  ON  (     NAME = QN_Novo_dat,     FILENAME = '") + folder +
                     QStringLiteral("QN_Novo.mdf',  SIZE = 5200KB,       MAXSIZE = UNLIMITED,  FILEGROWTH = 1   )  "
                                    "LOG ON (   NAME = QN_Novo_log,  FILENAME = '") + folder +
                     QStringLiteral("QN_Novo_Log.ldf',   SIZE = 512KB, MAXSIZE = UNLIMITED,       FILEGROWTH = 10%  ) ; "));
        // The embedded server works on this machine's disk, so the data file itself can be checked
        // and not only the statement.
        QVERIFY(QFileInfo::exists(QDir::cleanPath(folder) + QStringLiteral("/QN_Novo.mdf")));
    }

    // Drops what a criaBanco row created, so that the next one finds QN_Novo missing again; left
    // in place, it would make the call end early as for an existing database. The IF is needed
    // because this also runs after slots that did not create it.
    void cleanup() { VT_TRY(test::exec(*conn_, QStringLiteral("IF DB_ID('QN_Novo') IS NOT NULL DROP DATABASE QN_Novo"))); }
};

QTEST_GUILESS_MAIN(TestGerais)
#include "test_gerais.moc"
