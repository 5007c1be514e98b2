// Table maintenance of the console through its real panels and menus, on an embedded instance:
// rename, create, drop, add and drop columns, copy rows across databases, the DELETE command.
#include "console/adminsql.h"
#include "console/consolecatalog.h"
#include "console/pnlcopiandoregistros.h"
#include "console/pnlnovacoluna.h"
#include "console/pnlrenomeartabela.h"
#include "console/tablemaintenance.h"
#include "console/schemasql.h"
#include "console/tablemaintenancesql.h"
#include "data/connectionsingleton.h"
#include "data/dberror.h"
#include "data/inireader.h"
#include "data/notifier.h"
#include "data/query.h"
#include "data/statementlog.h"
#include "data/tableroutines.h"
#include "testconsolecontext.h"
#include "ui/dialogservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantiro;
using console::TTableMaintenance;
using console::test::TestConsoleContext;
using ui::DialogService;

class TestTableMaintenance : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TestConsoleContext> ctx_;
    std::unique_ptr<TTableMaintenance> tm_;
    QStringList statements_;

    QString instanceFolder() const { return dir_->filePath(QStringLiteral("instancia")); }

    void run(const QString &sql)
    {
        data::Query q(&ctx_->conexao);
        q.setSql(sql);
        try {
            q.execSql();
        } catch (const data::DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }
    QVariant scalar(const QString &sql)
    {
        data::Query q(&ctx_->conexao);
        q.setSql(sql);
        q.open();
        return q.isEof() ? QVariant() : q.value(0);
    }
    QStringList boxes()
    {
        QStringList out;
        for (const auto &s : DialogService::instance().shown()) {
            const char *kind = s.kind == DialogService::Kind::Question ? "question"
                               : s.kind == DialogService::Kind::Error  ? "error"
                                                                       : "plain";
            // a question's caption names the object; other boxes carry the standard caption
            const bool question = s.kind == DialogService::Kind::Question;
            out << QString::fromLatin1(kind) + QStringLiteral(": ") +
                       (question ? s.caption + QStringLiteral(" / ") : QString()) + s.text;
        }
        DialogService::instance().clearShown();
        return out;
    }
    QAction *action(QMenu *menu, const QString &name)
    {
        for (QAction *a : menu->actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
    // Statements sent since the last call, without the catalogue look-ups of the test context.
    QStringList sent()
    {
        QStringList out;
        for (const QString &s : statements_)
            if (!s.contains(QLatin1String("INFORMATION_SCHEMA")) && !s.contains(QLatin1String("sys.databases")))
                out << s;
        statements_.clear();
        return out;
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QFile ini(dir_->filePath(QStringLiteral("Fenzora.Config.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[PARAMETROS]\nPROVEDOR=Embutido\nPASTA_BASE=%1/\n").arg(instanceFolder()).toUtf8());
        ini.close();
        data::TIniReaderSingleton::setFolderForTesting(dir_->path());
        DialogService::instance().setScripted(true);
        DialogService::instance().clearShown();
        data::setNotifier(&DialogService::instance());
        data::Conexao = data::TConnectionSingleton::GetInstance();
        QVERIFY(data::Conexao->isConnected());

        ctx_ = std::make_unique<TestConsoleContext>(instanceFolder());
        ctx_->conexao.open();
        run(QStringLiteral("CREATE DATABASE Base1; CREATE DATABASE Db2"));
        ctx_->conexao.selectDatabase(QStringLiteral("Base1"));
        run(QStringLiteral("Create Table Clientes (Ordem int identity(1,1) not null constraint PK_Clientes primary key, "
                           "Nome varchar(20), Fone varchar(10)); "
                           "Insert Into Clientes (Nome, Fone) Values ('ANA', '1'), ('BRUNO', '2'), ('CARLA', '3'); "
                           "Create Table Vazia (Ordem int identity(1,1) not null); "
                           "Create Table Produtos (Ordem int identity(1,1) not null constraint PK_Produtos primary key, "
                           "Nome varchar(20), Preco money constraint DF_Produtos_Preco default 0); "
                           "Create Table Itens (Ordem int identity(1,1) not null, Ordem_Produto int not null "
                           "constraint FK_Itens_Produtos references Produtos (Ordem), Qtd int); "
                           "Create View V_Clientes As Select Nome From Clientes"));
        ctx_->conexao.selectDatabase(QStringLiteral("Db2"));
        run(QStringLiteral("Create Table Clientes (Ordem int identity(1,1) not null, Nome varchar(20), Fone varchar(10)); "
                           "Insert Into Clientes (Nome, Fone) Values ('DORA', '9'); "
                           "Create Table Outra (Ordem int identity(1,1) not null, Nome varchar(20))"));
        ctx_->window.show();
        tm_ = std::make_unique<TTableMaintenance>(*ctx_);
        ctx_->listDatabases();
        ctx_->chooseDatabase(QStringLiteral("Base1"));
        QCOMPARE(ctx_->selectedDatabase(), QStringLiteral("Base1"));
        data::setStatementObserver([this](const QString &sql) { statements_ << sql; });
        statements_.clear();
        DialogService::instance().clearShown();
    }

    void cleanup()
    {
        data::setStatementObserver({});
        tm_.reset();
        ctx_.reset();
        if (data::Conexao)
            data::Conexao->close();
        data::setNotifier(nullptr);
        DialogService::instance().setScripted(false);
        data::TIniReaderSingleton::setFolderForTesting(QString());
        dir_.reset();
    }

    void renameTable()
    {
        ctx_->chooseTable(QStringLiteral("Clientes"));
        const int choices = ctx_->databaseChoices;
        action(ctx_->tablesMenu(), QStringLiteral("Renomear1"))->trigger();
        auto *pnl = tm_->PnlRenomearTabela();
        QVERIFY(pnl->isVisible());
        QCOMPARE(pnl->parentWidget(), ctx_->lbxTables);
        QCOMPARE(pnl->tag(), 1);
        QCOMPARE(pnl->LblNomeTabelaAtual->text(), QStringLiteral("Clientes"));
        QCOMPARE(pnl->EdtNovoNomeTabela->text(), QStringLiteral("Clientes"));
        pnl->EdtNovoNomeTabela->setText(QStringLiteral("Clientes2"));
        QTest::keyClick(pnl->EdtNovoNomeTabela, Qt::Key_Return);
        QCOMPARE(sent(), QStringList{QStringLiteral("EXEC sp_rename 'Clientes','Clientes2';")});
        QVERIFY(!pnl->isVisible());
        QCOMPARE(ctx_->databaseChoices, choices + 1);
        QVERIFY(ctx_->listed(ctx_->lbxTables).contains(QStringLiteral("Clientes2")));
        QVERIFY(!ctx_->listed(ctx_->lbxTables).contains(QStringLiteral("Clientes")));
        QCOMPARE(scalar(QStringLiteral("select count(*) from Base1..Clientes2")).toInt(), 3);
        QVERIFY(boxes().isEmpty());
    }

    void renameRefusedKeepsThePanel()
    {
        ctx_->chooseTable(QStringLiteral("Clientes"));
        action(ctx_->tablesMenu(), QStringLiteral("Renomear1"))->trigger();
        auto *pnl = tm_->PnlRenomearTabela();
        pnl->EdtNovoNomeTabela->setText(QStringLiteral("Vazia"));
        const int choices = ctx_->databaseChoices;
        QTest::mouseClick(pnl->BtnConfirmarTabela, Qt::LeftButton);
        QCOMPARE(boxes(), QStringList{QStringLiteral("error: Erro: There is already an object named 'Vazia' in the database.")});
        QVERIFY(pnl->isVisible());
        QCOMPARE(ctx_->databaseChoices, choices);
        // Escape closes it; with no table chosen "Renomear" does nothing
        QTest::keyClick(pnl->EdtNovoNomeTabela, Qt::Key_Escape);
        QVERIFY(!pnl->isVisible());
        ctx_->lbxTables->setCurrentItem(nullptr);
        action(ctx_->tablesMenu(), QStringLiteral("Renomear1"))->trigger();
        QVERIFY(!pnl->isVisible());
    }

    void createTableTwice()
    {
        auto *pnl = tm_->PnlRenomearTabela();
        action(ctx_->tablesMenu(), QStringLiteral("CriarTabela1"))->trigger();
        QVERIFY(pnl->isVisible());
        QCOMPARE(pnl->tag(), 2);
        QCOMPARE(pnl->LblNomeTabelaAtual->text(), QStringLiteral("Nova Tabela"));
        QCOMPARE(pnl->EdtNovoNomeTabela->text(), QString());
        QTest::mouseClick(pnl->BtnConfirmarTabela, Qt::LeftButton); // empty name: nothing
        QVERIFY(sent().isEmpty());
        QVERIFY(pnl->isVisible());

        pnl->EdtNovoNomeTabela->setText(QStringLiteral("Teste"));
        QTest::mouseClick(pnl->BtnConfirmarTabela, Qt::LeftButton);
        QCOMPARE(sent(), (QStringList{QStringLiteral(" SELECT * FROM SYSOBJECTS  WHERE XTYPE = 'U'  AND NAME = 'Teste'"),
                                      QStringLiteral("Create Table Base1..Teste(Ordem int identity(1,1) Not Null  "
                                                     "CONSTRAINT PK_Teste PRIMARY KEY (Ordem) ); ")}));
        QVERIFY(!pnl->isVisible());
        QVERIFY(ctx_->listed(ctx_->lbxTables).contains(QStringLiteral("Teste")));
        QCOMPARE(scalar(QStringLiteral("select count(*) from Base1.INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = 'Teste'"))
                     .toInt(),
                 1);
        QCOMPARE(scalar(QStringLiteral("select constraint_name from Base1.INFORMATION_SCHEMA.KEY_COLUMN_USAGE "
                                       "where table_name = 'Teste' and column_name = 'Ordem'")).toString(),
                 QStringLiteral("PK_Teste"));

        action(ctx_->tablesMenu(), QStringLiteral("CriarTabela1"))->trigger();
        pnl->EdtNovoNomeTabela->setText(QStringLiteral("Teste"));
        QTest::keyClick(pnl->EdtNovoNomeTabela, Qt::Key_Enter);
        QCOMPARE(sent(), QStringList{QStringLiteral(" SELECT * FROM SYSOBJECTS  WHERE XTYPE = 'U'  AND NAME = 'Teste'")});
        QVERIFY(boxes().isEmpty());
        QVERIFY(!pnl->isVisible());
    }

    // Names with quotes and spaces, chosen or typed, in every maintenance operation: they reach the
    // server quoted, so each works, and a default that reads like SQL is stored as text.
    void namesWithQuotesAndSpaces()
    {
        run(QStringLiteral("CREATE DATABASE [D'AVILA]"));
        ctx_->listDatabases();
        ctx_->chooseDatabase(QStringLiteral("D'AVILA"));
        QCOMPARE(ctx_->selectedDatabase(), QStringLiteral("D'AVILA"));
        auto *pnl = tm_->PnlRenomearTabela();

        action(ctx_->tablesMenu(), QStringLiteral("CriarTabela1"))->trigger();
        QTest::keyClicks(pnl->EdtNovoNomeTabela, QStringLiteral("Minha Tabela"));
        QTest::mouseClick(pnl->BtnConfirmarTabela, Qt::LeftButton);
        QCOMPARE(boxes(), QStringList());
        QVERIFY(!pnl->isVisible());
        // (this context lists the bare names; the console's list brackets them, both go in quoted)
        QVERIFY2(ctx_->listed(ctx_->lbxTables).contains(QStringLiteral("Minha Tabela")),
                 qPrintable(ctx_->listed(ctx_->lbxTables).join(QLatin1Char(','))));

        ctx_->chooseTable(QStringLiteral("Minha Tabela"));
        sent();
        action(ctx_->tablesMenu(), QStringLiteral("Renomear1"))->trigger();
        pnl->EdtNovoNomeTabela->selectAll();
        QTest::keyClick(pnl->EdtNovoNomeTabela, Qt::Key_Delete);
        QTest::keyClicks(pnl->EdtNovoNomeTabela, QStringLiteral("Tabela D'Ávila"));
        QTest::keyClick(pnl->EdtNovoNomeTabela, Qt::Key_Return);
        QCOMPARE(boxes(), QStringList());
        QCOMPARE(sent().value(0), QStringLiteral("EXEC sp_rename '[Minha Tabela]','Tabela D''Ávila';"));
        const QString tabela = QStringLiteral("Tabela D'Ávila");
        QVERIFY(ctx_->listed(ctx_->lbxTables).contains(tabela));

        ctx_->chooseTable(tabela);
        action(ctx_->fieldsMenu(), QStringLiteral("NovaColuna1"))->trigger();
        auto *col = tm_->PnlNovaColuna();
        QTest::keyClicks(col->EdtNomeColuna, QStringLiteral("Nome O'Brien"));
        col->CBoxTipoDados->setEditText(QStringLiteral("varchar(40)"));
        col->CBoxValorPadrao->setEditText(QStringLiteral("O'Brien'); DROP TABLE Clientes --"));
        sent();
        QTest::mouseClick(col->Button1, Qt::LeftButton);
        QCOMPARE(boxes(), QStringList{QStringLiteral("plain: Coluna criada com sucesso!")});
        QCOMPARE(sent().value(0), QStringLiteral("ALTER TABLE [Tabela D'Ávila] ADD [Nome O'Brien] varchar(40) NULL "
                                                 "DEFAULT 'O''Brien''); DROP TABLE Clientes --'"));
        QVERIFY(ctx_->listed(ctx_->lbxFields).contains(QStringLiteral("Nome O'Brien")));
        run(QStringLiteral("Alter Table [D'AVILA]..[Tabela D'Ávila] Add Outra int; "
                           "Insert Into [D'AVILA]..[Tabela D'Ávila] (Outra) Values (1)"));
        QCOMPARE(scalar(QStringLiteral("Select [Nome O'Brien] From [D'AVILA]..[Tabela D'Ávila]")).toString(),
                 QStringLiteral("O'Brien'); DROP TABLE Clientes --"));
        QCOMPARE(scalar(QStringLiteral("Select Count(*) From Base1..Clientes")).toInt(), 3);

        // the column's details, and the SELECT builder
        ctx_->focusField(QStringLiteral("Nome O'Brien"));
        QCOMPARE(ctx_->focusedFieldDetails().type, QStringLiteral("varchar"));
        QVERIFY(!ctx_->focusedFieldDetails().defaultConstraint.isEmpty());
        QCOMPARE(scalar(console::montarSelect({QStringLiteral("Nome O'Brien")}, ctx_->selectedDatabase(), tabela)).toString(),
                 QStringLiteral("O'Brien'); DROP TABLE Clientes --"));

        // "Apagar Coluna" drops its default first, then the column
        sent();
        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        action(ctx_->fieldsMenu(), QStringLiteral("ApagarColuna1"))->trigger();
        QCOMPARE(boxes(), QStringList{QStringLiteral("question: Apagando a coluna: Nome O'Brien! / Confirmar o ação?")});
        QVERIFY(!ctx_->listed(ctx_->lbxFields).contains(QStringLiteral("Nome O'Brien")));

        run(QStringLiteral("Delete From [D'AVILA]..[Tabela D'Ávila]"));
        ctx_->chooseTable(tabela);
        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        action(ctx_->tablesMenu(), QStringLiteral("ApagarTabela1"))->trigger();
        QCOMPARE(boxes(), QStringList{QStringLiteral("question: Apagando a tabela: Tabela D'Ávila! / Confirmar o ação?")});
        QVERIFY(!ctx_->listed(ctx_->lbxTables).contains(tabela));
        QCOMPARE(scalar(QStringLiteral("Select Count(*) From [D'AVILA].INFORMATION_SCHEMA.TABLES")).toInt(), 0);

        // the database itself: detached, attached again from its file, off line, dropped
        auto bases = [this] {
            return scalar(QStringLiteral("Select Count(*) From sys.databases Where name = 'D''AVILA'")).toInt();
        };
        const QString arquivo =
            scalar(QStringLiteral("Select physical_name From sys.databases Where name = 'D''AVILA'")).toString();
        run(console::sqlDesanexarBase(QStringLiteral("D'AVILA")));
        QCOMPARE(bases(), 0);
        run(console::sqlAnexarBase(console::partesDoArquivo(arquivo)));
        QCOMPARE(bases(), 1);
        run(console::sqlColocarOffLine(QStringLiteral("D'AVILA")));
        QCOMPARE(scalar(QStringLiteral("Select state_desc From sys.databases Where name = 'D''AVILA'")).toString(),
                 QStringLiteral("OFFLINE"));
        run(console::sqlApagarBase(QStringLiteral("D'AVILA")));
        QCOMPARE(bases(), 0);
        QCOMPARE(scalar(QStringLiteral("Select Count(*) From sys.databases Where name = 'Base1'")).toInt(), 1);
    }

    void dropTableWithRowsIsRefused()
    {
        ctx_->chooseTable(QStringLiteral("Clientes"));
        action(ctx_->tablesMenu(), QStringLiteral("ApagarTabela1"))->trigger();
        QCOMPARE(boxes(), QStringList{QStringLiteral("plain: Registros existente (3)  não será possível apagar a tabela!")});
        QCOMPARE(sent(), QStringList{QStringLiteral("Select Count(*) Total From Base1..Clientes Where 1=1 ")});
        QCOMPARE(scalar(QStringLiteral("select count(*) from Base1..Clientes")).toInt(), 3);
    }

    void dropEmptyTable()
    {
        ctx_->chooseTable(QStringLiteral("Vazia"));
        DialogService::instance().queueAnswer(QStringLiteral("No"));
        action(ctx_->tablesMenu(), QStringLiteral("ApagarTabela1"))->trigger();
        QCOMPARE(boxes(), QStringList{QStringLiteral("question: Apagando a tabela: Vazia! / Confirmar o ação?")});
        QVERIFY(ctx_->listed(ctx_->lbxTables).contains(QStringLiteral("Vazia")));
        sent();

        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        action(ctx_->tablesMenu(), QStringLiteral("ApagarTabela1"))->trigger();
        QCOMPARE(boxes(), QStringList{QStringLiteral("question: Apagando a tabela: Vazia! / Confirmar o ação?")});
        QVERIFY(sent().contains(QStringLiteral("Drop Table Base1..Vazia")));
        // base tables listed, views only among the INSERT targets
        const QStringList tables{QStringLiteral("Clientes"), QStringLiteral("Itens"), QStringLiteral("Produtos")};
        QCOMPARE(ctx_->listed(ctx_->lbxTables), tables);
        QCOMPARE(ctx_->tabelas(), tables);
        QCOMPARE(ctx_->CBoxTabelaInsert->count(), 4);
        QCOMPARE(ctx_->CBoxTabelaInsert->itemText(3), QStringLiteral("V_Clientes"));
        QCOMPARE(ctx_->selectedDatabase(), QStringLiteral("Base1"));
    }

    void addColumn_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("nulls");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("stored"); // the new column of a row inserted afterwards

        QTest::newRow("varchar default quoted") << "Obs" << "varchar(50)" << "abc" << true
                                                << "ALTER TABLE Clientes ADD Obs varchar(50) NULL DEFAULT 'abc'" << "abc";
        QTest::newRow("lower-case varchar(MAX)") << "Obs" << "VarChar(MAX)" << "x y" << true
                                                 << "ALTER TABLE Clientes ADD Obs VarChar(MAX) NULL DEFAULT 'x y'" << "x y";
        QTest::newRow("getdate unquoted") << "Quando" << "datetime" << "GETDATE()" << true
                                          << "ALTER TABLE Clientes ADD Quando datetime NULL DEFAULT GETDATE()" << "today";
        QTest::newRow("number, not null, with a default") << "Nivel" << "int" << "5" << false
                                                          << "ALTER TABLE Clientes ADD Nivel int NOT NULL DEFAULT 5" << "5";
        QTest::newRow("no default") << "Codigo" << "bigint" << "" << true
                                    << "ALTER TABLE Clientes ADD Codigo bigint NULL " << "";
    }

    void addColumn()
    {
        QFETCH(QString, column);
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(bool, nulls);
        QFETCH(QString, statement);
        QFETCH(QString, stored);
        ctx_->chooseTable(QStringLiteral("Clientes"));
        action(ctx_->fieldsMenu(), QStringLiteral("NovaColuna1"))->trigger();
        auto *pnl = tm_->PnlNovaColuna();
        QVERIFY(pnl->isVisible());
        QCOMPARE(pnl->LblNovaColunaTabela->text(), QStringLiteral("Clientes"));
        QVERIFY(pnl->CkBoxPermitirNulos->isChecked());
        QTest::keyClicks(pnl->EdtNomeColuna, column);
        pnl->CBoxTipoDados->setEditText(type);
        pnl->CBoxValorPadrao->setEditText(value);
        if (!nulls)
            QTest::mouseClick(pnl->Label38, Qt::LeftButton);
        QCOMPARE(pnl->CkBoxPermitirNulos->isChecked(), nulls);
        const int tableChoices = ctx_->tableChoices;
        QTest::mouseClick(pnl->Button1, Qt::LeftButton);
        QCOMPARE(sent(), QStringList{statement});
        QCOMPARE(boxes(), QStringList{QStringLiteral("plain: Coluna criada com sucesso!")});
        QVERIFY(!pnl->isVisible());
        QCOMPARE(ctx_->tableChoices, tableChoices + 1);
        QVERIFY(ctx_->listed(ctx_->lbxFields).contains(column));
        // the panel is reset, its choices kept
        QCOMPARE(pnl->EdtNomeColuna->text(), QString());
        QCOMPARE(pnl->CBoxTipoDados->currentText(), QString());
        QCOMPARE(pnl->CBoxValorPadrao->currentText(), QString());
        QVERIFY(pnl->CkBoxPermitirNulos->isChecked());
        QCOMPARE(pnl->CBoxTipoDados->count(), 9);
        QCOMPARE(pnl->CBoxValorPadrao->count(), 1);

        run(QStringLiteral("Insert Into Base1..Clientes (Nome) Values ('NOVO')"));
        const QVariant v = scalar(QStringLiteral("select ") + column +
                                  QStringLiteral(" from Base1..Clientes where Nome = 'NOVO'"));
        if (stored == QLatin1String("today"))
            QCOMPARE(v.toDateTime().date(), QDate::currentDate());
        else if (stored.isEmpty())
            QVERIFY(v.isNull());
        else
            QCOMPARE(v.toString(), stored);
    }

    void addColumnRefusedKeepsThePanel()
    {
        ctx_->chooseTable(QStringLiteral("Clientes"));
        action(ctx_->fieldsMenu(), QStringLiteral("NovaColuna1"))->trigger();
        auto *pnl = tm_->PnlNovaColuna();
        QTest::mouseClick(pnl->Button1, Qt::LeftButton); // no name, no type: nothing
        QVERIFY(sent().isEmpty());
        pnl->EdtNomeColuna->setText(QStringLiteral("Codigo"));
        pnl->CBoxTipoDados->setEditText(QStringLiteral("int"));
        pnl->CkBoxPermitirNulos->setChecked(false);
        QTest::mouseClick(pnl->Button1, Qt::LeftButton);
        const QStringList shown = boxes();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(QStringLiteral("error: Erro: ALTER TABLE only allows columns to be added")),
                 qPrintable(shown[0]));
        QVERIFY(pnl->isVisible());
        QCOMPARE(pnl->EdtNomeColuna->text(), QStringLiteral("Codigo"));
        QTest::mouseClick(pnl->Button2, Qt::LeftButton);
        QVERIFY(!pnl->isVisible());
    }

    void dropColumn_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("statements");

        QTest::newRow("default constraint first") << "Produtos" << "Preco"
                                                  << QStringList{"ALTER TABLE Produtos DROP CONSTRAINT DF_Produtos_Preco",
                                                                 "ALTER TABLE Produtos DROP COLUMN Preco "};
        QTest::newRow("foreign key first") << "Itens" << "Ordem_Produto"
                                           << QStringList{"ALTER TABLE Itens DROP CONSTRAINT FK_Itens_Produtos",
                                                          "ALTER TABLE Itens DROP COLUMN Ordem_Produto "};
        QTest::newRow("plain column") << "Clientes" << "Fone" << QStringList{"ALTER TABLE Clientes DROP COLUMN Fone "};
    }

    void dropColumn()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QStringList, statements);
        ctx_->chooseTable(table);
        ctx_->focusField(column);
        QVERIFY(!ctx_->focusedFieldDetails().type.isEmpty());
        sent();
        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        action(ctx_->fieldsMenu(), QStringLiteral("ApagarColuna1"))->trigger();
        QCOMPARE(boxes(), QStringList{QStringLiteral("question: Apagando a coluna: ") + column +
                                      QStringLiteral("! / Confirmar o ação?")});
        QCOMPARE(sent(), statements);
        QVERIFY(!ctx_->listed(ctx_->lbxFields).contains(column));
        QVERIFY(ctx_->listed(ctx_->lbxFields).contains(QStringLiteral("Ordem")));
    }

    void dropColumnHeldByAReference()
    {
        // the primary key Ordem of Produtos is referenced by Itens: the key cannot go, and the
        // column stays
        ctx_->chooseTable(QStringLiteral("Produtos"));
        ctx_->focusField(QStringLiteral("Ordem"));
        QCOMPARE(ctx_->focusedFieldDetails().primaryKey, QStringLiteral("PK_Produtos"));
        sent();
        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        action(ctx_->fieldsMenu(), QStringLiteral("ApagarColuna1"))->trigger();
        QCOMPARE(boxes(), (QStringList{QStringLiteral("question: Apagando a coluna: Ordem! / Confirmar o ação?"),
                                       QStringLiteral("error: Erro: The constraint 'PK_Produtos' is being referenced by "
                                                      "table 'Itens', foreign key constraint 'FK_Itens_Produtos'.\n"
                                                      "Could not drop constraint. See previous errors.")}));
        QCOMPARE(sent(), QStringList{QStringLiteral("ALTER TABLE Produtos DROP CONSTRAINT PK_Produtos")});
        QVERIFY(ctx_->listed(ctx_->lbxFields).contains(QStringLiteral("Ordem")));

        // without column details (none shown), nothing is asked
        ctx_->chooseTable(QStringLiteral("Produtos"));
        action(ctx_->fieldsMenu(), QStringLiteral("ApagarColuna1"))->trigger();
        QVERIFY(boxes().isEmpty());
        QVERIFY(sent().isEmpty());
    }

    void copyRowsAcrossDatabases()
    {
        ctx_->chooseTable(QStringLiteral("Clientes"));
        action(ctx_->tablesMenu(), QStringLiteral("CopiarRegistros1"))->trigger();
        auto *pnl = tm_->PnlCopiandoRegistros();
        QVERIFY(pnl->isVisible());
        QCOMPARE(pnl->x(), 50);
        QCOMPARE(pnl->EdtBancoOrigem->text(), QStringLiteral("Base1"));
        QCOMPARE(pnl->EdtTabelaOrigem->text(), QStringLiteral("Clientes"));
        QCOMPARE(pnl->EdtTabelaDestino->text(), QStringLiteral("Clientes"));
        QCOMPARE(pnl->EdtBancoDestino->text(), QString());
        QTest::mouseClick(pnl->Button6, Qt::LeftButton); // a field is empty: nothing
        QVERIFY(sent().isEmpty());
        QVERIFY(pnl->isVisible());

        pnl->EdtBancoDestino->setText(QStringLiteral("Db2"));
        QTest::mouseClick(pnl->Button6, Qt::LeftButton);
        QCOMPARE(sent(), QStringList{console::copiarRegistrosSql(QStringLiteral("Base1"), QStringLiteral("Clientes"),
                                                                 QStringLiteral("Db2"), QStringLiteral("Clientes"))});
        QCOMPARE(boxes(), QStringList{QStringLiteral("plain: Dados copiados com existo!")});
        QVERIFY(!pnl->isVisible());
        data::Query q(&ctx_->conexao);
        q.setSql(QStringLiteral("select Ordem, Nome, Fone from Db2..Clientes order by Ordem"));
        QStringList rows;
        for (q.open(); !q.isEof(); q.next())
            rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') +
                        q.value(2).toString();
        QCOMPARE(rows, (QStringList{"1|DORA|9", "2|ANA|1", "3|BRUNO|2", "4|CARLA|3"}));
        QCOMPARE(scalar(QStringLiteral("select count(*) from Base1..Clientes")).toInt(), 3);

        // reopening keeps the destination database
        action(ctx_->tablesMenu(), QStringLiteral("CopiarRegistros1"))->trigger();
        QCOMPARE(pnl->EdtBancoDestino->text(), QStringLiteral("Db2"));
        // a destination of another shape: the failure is reported after the panel closes
        pnl->EdtTabelaDestino->setText(QStringLiteral("Outra"));
        QTest::mouseClick(pnl->Button6, Qt::LeftButton);
        QCOMPARE(boxes(), QStringList{QStringLiteral(
                              "plain: Erro Column name or number of supplied values does not match table definition.")});
        QVERIFY(!pnl->isVisible());
        QCOMPARE(scalar(QStringLiteral("select count(*) from Db2..Outra")).toInt(), 0);
        action(ctx_->tablesMenu(), QStringLiteral("CopiarRegistros1"))->trigger();
        QTest::mouseClick(pnl->Panel31, Qt::LeftButton);
        QVERIFY(!pnl->isVisible());
    }

    void deleteCommandWritesOnlyTheActiveEditor()
    {
        for (int i = 0; i < 4; ++i)
            ctx_->editors[size_t(i)]->setPlainText(QStringLiteral("select %1").arg(i + 1));
        ctx_->PgCtrlComandos->setCurrentIndex(2); // "Comando 3"
        ctx_->chooseTable(QStringLiteral("Clientes"));
        action(ctx_->tablesMenu(), QStringLiteral("ComandoDelete1"))->trigger();
        QCOMPARE(ctx_->editors[2]->toPlainText(), QStringLiteral("Delete From Base1..Clientes"));
        QCOMPARE(ctx_->editors[0]->toPlainText(), QStringLiteral("select 1"));
        QCOMPARE(ctx_->editors[1]->toPlainText(), QStringLiteral("select 2"));
        QCOMPARE(ctx_->editors[3]->toPlainText(), QStringLiteral("select 4"));
        QVERIFY(sent().isEmpty()); // nothing is run
        QCOMPARE(scalar(QStringLiteral("select count(*) from Base1..Clientes")).toInt(), 3);
    }

    void statementTexts_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        using namespace console;
        QTest::newRow("varchar in capitals") << novaColunaSql("t", "Obs", "VARCHAR(10)", true, "a")
                                             << "ALTER TABLE t ADD Obs VARCHAR(10) NULL DEFAULT 'a'";
        QTest::newRow("nvarchar is not varchar") << novaColunaSql("t", "Obs", "nvarchar(10)", true, "N'a'")
                                                 << "ALTER TABLE t ADD Obs nvarchar(10) NULL DEFAULT N'a'";
        QTest::newRow("short type") << novaColunaSql("t", "B", "bit", false, "0") << "ALTER TABLE t ADD B bit NOT NULL DEFAULT 0";
        QTest::newRow("rename") << renomearTabelaSql("Clientes", "Clientes2") << "EXEC sp_rename 'Clientes','Clientes2';";
        QTest::newRow("drop column") << apagarColunaSql("t", "c") << "ALTER TABLE t DROP COLUMN c ";
        QTest::newRow("drop constraint") << apagarConstraintSql("t", "DF_x") << "ALTER TABLE t DROP CONSTRAINT DF_x";
        QTest::newRow("copy batch")
            << copiarRegistrosSql("Db1", "T", "Db2", "T")
            << "IF OBJECT_ID('tempdb..#TempTable') IS NOT NULL  DROP TABLE #TempTable                        SELECT * "
               "INTO #TempTable  FROM Db1..T;                       ALTER TABLE #TempTable  DROP COLUMN Ordem;          "
               "            Insert Into Db2..T Select * From #TempTable ";
        QTest::newRow("names with a quote and a space") << novaColunaSql("[Minha Tabela]", "Nome O'Brien", "varchar(40)", true, "O'Brien")
                                                        << "ALTER TABLE [Minha Tabela] ADD [Nome O'Brien] varchar(40) NULL DEFAULT 'O''Brien'";
        QTest::newRow("default that tries a second statement")
            << novaColunaSql("t", "n", "int", true, "0; DROP TABLE t") << "ALTER TABLE t ADD n int NULL DEFAULT '0; DROP TABLE t'";
        QTest::newRow("complete literal kept") << novaColunaSql("t", "n", "datetime", true, "'20240101'")
                                               << "ALTER TABLE t ADD n datetime NULL DEFAULT '20240101'";
        QTest::newRow("column with a bracket") << apagarColunaSql("[a]]b]", "c]d") << "ALTER TABLE [a]]b] DROP COLUMN [c]]d] ";
        QTest::newRow("rename with quotes") << renomearTabelaSql("[D'x]", "O'Brien") << "EXEC sp_rename '[D''x]','O''Brien';";
        QTest::newRow("constraint with a space") << apagarConstraintSql("t", "DF t") << "ALTER TABLE t DROP CONSTRAINT [DF t]";
        QTest::newRow("reference, database with a quote") << referenciaTabela("D'AVILA", "Minha Tabela")
                                                          << "[D'AVILA]..[Minha Tabela]";
        QTest::newRow("reference, other schema") << referenciaTabela("Base", "vendas.[a b]") << "Base.vendas.[a b]";
        QTest::newRow("refusal") << registrosExistentesMensagem(12)
                                 << "Registros existente (12)  não será possível apagar a tabela!";
        QTest::newRow("listed dbo name") << nomeListado("dbo", "Vantiro") << "Vantiro";
        QTest::newRow("listed name with a space") << nomeListado("dbo", "Minha Tabela") << "[Minha Tabela]";
        QTest::newRow("listed other schema") << nomeListado("vendas", "a]b") << "vendas.[a]]b]";
        QTest::newRow("reference") << data::criaTabelaSql("Base1..Teste")
                                   << "Create Table Base1..Teste(Ordem int identity(1,1) Not Null  CONSTRAINT PK_Teste "
                                      "PRIMARY KEY (Ordem) ); ";
        QTest::newRow("look-up quotes the name") << data::existeTabelaSql("D'Ávila")
                                                 << " SELECT * FROM SYSOBJECTS  WHERE XTYPE = 'U'  AND NAME = 'D''Ávila'";
        QTest::newRow("bare name of a plain reference") << data::nomeSimplesDaTabela("Teste") << "Teste";
        QTest::newRow("bare name after the first ..") << data::nomeSimplesDaTabela("A..B..C") << "B..C";
        QTest::newRow("count with a condition") << data::totalRegistrosSql("Db..T", " and Ativo = 1")
                                                << "Select Count(*) Total From Db..T Where 1=1  and Ativo = 1";
    }

    void statementTexts()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }
};

QTEST_MAIN(TestTableMaintenance)
#include "test_tablemaintenance.moc"
