// The schema builder's version stamps and the application's table catalogue, on a real database.
#include "data/dberror.h"
#include "data/schemabuilder.h"
#include "data/tablemanager.h"
#include "shellfixture.h"
#include "testinstance.h"

#include <QTest>

using namespace vantiro::data;
using vantiro::data::test::StatementRecorder;
using vantiro::data::test::TestInstance;

namespace {

// A definition of the kind the catalogue holds, for the builder's own cases.
const QString kTable = QStringLiteral("Clientes");
// Day comes before month. The data rows of statusCodes place their stored times around this
// moment, from one second before it to the following day, so changing it means changing them too.
const QString kStamp = QStringLiteral("15/10/2022 16:12:00");
// The type text is passed on as written, so it may carry a default. Ativo becomes "Alter Table
// Clientes add Ativo bit Default 0", while columnsOf reports it as plain "Ativo bit".
const QList<QPair<QString, QString>> kColumns = {
    {QStringLiteral("Nome"), QStringLiteral("Varchar(40)")},
    {QStringLiteral("Saldo"), QStringLiteral("Money")},
    {QStringLiteral("Ativo"), QStringLiteral("bit Default 0")},
};

// The calling order every definition follows; returns the status code.
int applyDefinition(TSchemaBuilder &builder)
{
    // The code steers the rest: 0 means the definition is already applied, 1 that the table exists
    // with an older or empty stamp time, 2 that the table or its stamp row is absent.
    const int code = builder.TableSatusCode(kTable, TSchemaBuilder::stamp(kStamp));
    // Stopping here leaves both table and stamp untouched. A hand-made table with an equal or
    // later stamp therefore keeps its two columns even though the definition lists more.
    if (code == 0)
        return code;
    // This runs for code 1 too, and for a hand-made table without a stamp row. CreateTable looks
    // for the table first and sends no creation statement if it finds one.
    builder.CreateTable(kTable);
    for (const auto &[name, type] : kColumns)
        builder.CreateField(kTable, name, type);
    // The stamp is written last, so an exception from a column step skips it and the next run sees
    // the definition as still due. Code 1 updates the existing row; code 2 inserts a new one.
    builder.UpdateTable(code, kTable);
    return code;
}

// "name type(length) nullability" per column of the dbo table, in order.
QStringList columnsOf(Connection &c, const QString &table)
{
    QStringList result;
    Query q(&c);
    // The schema filter matters because some cases also create vendas.Clientes. Without it the
    // columns of both tables would end up in one list.
    q.setSql(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, IS_NULLABLE "
                            "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = @T AND TABLE_SCHEMA = 'dbo' "
                            "ORDER BY ORDINAL_POSITION"));
    q.bindValue(QStringLiteral("T"), table);
    for (q.open(); !q.isEof(); q.next()) {
        QString type = q.value(1).toString();
        // The length is NULL for types such as int, money and bit, which then stand without
        // parentheses. A Varchar(40) column gives "varchar" and 40, hence "Nome varchar(40)".
        if (!q.value(2).isNull())
            type += QStringLiteral("(%1)").arg(q.value(2).toLongLong());
        result << q.value(0).toString() + QLatin1Char(' ') + type +
                      (q.value(3).toString() == QLatin1String("NO") ? QStringLiteral(" not null") : QString());
    }
    return result;
}

// The recorded statements are compared as exact strings, so the leading blank, the double blanks
// and the letter case in these helpers are part of the expectation. This is the query
// TableSatusCode sends first.
QString presenceQuery(const QString &table)
{
    return QStringLiteral(" SELECT * FROM QN_Principal..SYSOBJECTS  WHERE XTYPE = 'U' AND ID = OBJECT_ID('") + table +
           QStringLiteral("')");
}

// Sent after the presence query, and just when the table was found. The date format is set in the
// same text as the select.
QString stampQuery(const QString &table)
{
    return QStringLiteral(" Set DateFormat dmy;  Select Data_Hora From QN_Atualizacoes_Tabelas  Where Tabela = '") +
           table + QLatin1Char('\'');
}

QString columnLookUp(const QString &table, const QString &column)
{
    // Both placeholders occur twice, and the two-argument arg() fills them in a single pass, so a
    // table name that happened to contain "%2" would not be replaced again.
    return QStringLiteral("select tb.name as '%1',\n co.name as '%2' \nfrom syscolumns as co \ninner join \n"
                          "sysobjects as tb on (tb.id=co.id) \nwhere tb.id = OBJECT_ID('%1')\n and co.name = '%2'")
        .arg(table, column);
}

} // namespace

// Database tests start with freshDatabase() and so share no tables or stamps with one another.
// Most then build a TTableManager, because its constructor creates the stamp table that the
// builder reads and writes.
class TestSchema : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstance> instance_;
    // Declared after the instance so that default destruction, which runs in reverse order, closes
    // the connection before the instance goes away.
    std::unique_ptr<Connection> conn_;

    // A new instance with an empty QN_Principal selected.
    void freshDatabase()
    {
        // The old connection has to go first: assigning a new instance below destroys the previous
        // one, and a connection still open would outlive its server.
        conn_.reset();
        instance_ = std::make_unique<TestInstance>();
        VT_TRY(conn_ = instance_->connect());
        VT_TRY(test::exec(*conn_, QStringLiteral("CREATE DATABASE QN_Principal")));
        conn_->selectDatabase(QStringLiteral("QN_Principal"));
    }

    // Returns a count and not a yes or no, because a table can own more than one stamp row:
    // dropping it and running the definition again leaves two.
    int stampRows(const QString &table)
    {
        return test::scalar(*conn_, QStringLiteral("SELECT count(*) FROM QN_Atualizacoes_Tabelas WHERE Tabela = @T"),
                            {{QStringLiteral("T"), table}})
            .toInt();
    }

private slots:
    // Qt Test calls this after each test function and each data row, also when a check failed and
    // returned early. The connection is released before the instance it belongs to.
    void cleanup()
    {
        conn_.reset();
        instance_.reset();
    }

    void statusCodes_data()
    {
        QTest::addColumn<QStringList>("setup");
        // Complete runs of the definition made before the setup statements. The dropped-table case
        // needs one, so that there is a table to drop and a stamp row to keep.
        QTest::addColumn<int>("priorRuns");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("rowsAfter");       // stamp rows of the table after the definition ran
        QTest::addColumn<QStringList>("columns"); // the table's columns afterwards
        QTest::addColumn<QString>("data");        // its rows afterwards, "Nome|Saldo" by Ordem

        // Types appear as the server reports them, in lower case, whatever the spelling in the
        // definition. Nullable columns carry no suffix.
        const QStringList full{"Ordem int not null", "Nome varchar(40)", "Saldo money", "Ativo bit"};
        // The date format must be set in the same batch: with month first, "15/10/2022" would ask
        // for month 15 and the insert would fail.
        const QString stampRow = QStringLiteral("SET DATEFORMAT dmy; INSERT INTO QN_Atualizacoes_Tabelas (Tabela, Data_Hora) "
                                                "VALUES ('Clientes', '%1')");
        // Lacks Saldo and Ativo on purpose, so the final column list shows whether the definition
        // ran or was skipped.
        const QString byHand = QStringLiteral("Create Table Clientes (Ordem int identity(1,1) not null, Nome Varchar(40))");
        const QString rows = QStringLiteral("INSERT INTO Clientes (Nome) VALUES ('ANA'); INSERT INTO Clientes (Nome) VALUES ('BIA')");

        QTest::newRow("fresh table") << QStringList() << 0 << 2 << 1 << full << "";
        QTest::newRow("second run") << QStringList() << 1 << 0 << 1 << full << "";
        // 16:11:59 is before 16:12:00, so the code is 1: the two missing columns are added, the
        // single stamp row is rewritten, and ANA and BIA stay with NULL in the new Saldo.
        QTest::newRow("stamp row one second older")
            << QStringList{byHand, rows, stampRow.arg("15/10/2022 16:11:59")} << 0 << 1 << 1 << full << "ANA|NULL BIA|NULL";
        // An equal time counts as up to date. The table keeps its two columns, which is why the
        // expected data has no Saldo part.
        QTest::newRow("stamp row equal") << QStringList{byHand, rows, stampRow.arg("15/10/2022 16:12:00")} << 0 << 0 << 1
                                         << QStringList{"Ordem int not null", "Nome varchar(40)"} << "ANA BIA";
        QTest::newRow("stamp row later") << QStringList{byHand, stampRow.arg("16/10/2022 00:00:00")} << 0 << 0 << 1
                                         << QStringList{"Ordem int not null", "Nome varchar(40)"} << "";
        // A row whose Data_Hora is NULL counts as older, not as absent. It gives code 1 and is
        // updated in place, so the count stays at 1.
        QTest::newRow("stamp row without time")
            << QStringList{byHand, "INSERT INTO QN_Atualizacoes_Tabelas (Tabela) VALUES ('Clientes')"} << 0 << 1 << 1 << full << "";
        QTest::newRow("made by hand, no stamp row") << QStringList{byHand, rows} << 0 << 2 << 1 << full << "ANA|NULL BIA|NULL";
        // The missing table decides the code although the kept stamp is recent. Code 2 inserts
        // without removing the earlier row, hence two rows afterwards.
        QTest::newRow("dropped, stamp row kept") << QStringList{"DROP TABLE Clientes"} << 1 << 2 << 2 << full << "";
        // Columns are looked up by name alone, so Saldo stays varchar(10) with its value "dez".
        // Nome and Ativo are appended after it, and the existing row has NULL for Nome.
        QTest::newRow("column of another type left alone")
            << QStringList{"Create Table Clientes (Ordem int identity(1,1) not null, Saldo Varchar(10))",
                           "INSERT INTO Clientes (Saldo) VALUES ('dez')", stampRow.arg("01/01/2020 00:00:00")}
            << 0 << 1 << 1 << QStringList{"Ordem int not null", "Saldo varchar(10)", "Nome varchar(40)", "Ativo bit"}
            << "NULL|dez";
        // a table of the same name in another schema is not the one the definition builds
        const QStringList otherSchema{"CREATE SCHEMA vendas",
                                      "Create Table vendas.Clientes (Ordem int identity(1,1) not null, Nome Varchar(40), "
                                      "Saldo Money, Ativo bit)",
                                      "INSERT INTO vendas.Clientes (Nome) VALUES ('OUTRO')"};
        QTest::newRow("same name in another schema, dbo table absent") << otherSchema << 0 << 2 << 1 << full << "";
        // The code is 2 because dbo.Clientes has no stamp row. The expected data holds ANA and BIA
        // but not OUTRO, showing that the definition worked on the dbo table.
        QTest::newRow("same name in another schema, dbo table older")
            << (otherSchema + QStringList{byHand, rows}) << 0 << 2 << 1 << full << "ANA|NULL BIA|NULL";
        // The names differ by one trailing character, so a lookup by prefix would find the wrong
        // row and give 0 instead of 2.
        QTest::newRow("other table's stamp row does not count")
            << QStringList{byHand, "INSERT INTO QN_Atualizacoes_Tabelas (Tabela, Data_Hora) VALUES ('Clientes2', GETDATE())"}
            << 0 << 2 << 1 << full << "";
    }

    void statusCodes()
    {
        QFETCH(QStringList, setup);
        QFETCH(int, priorRuns);
        QFETCH(int, code);
        QFETCH(int, rowsAfter);

        freshDatabase();
        // Built just for what its constructor does. It must come before the setup statements,
        // several of which insert into the stamp table.
        VT_TRY(TTableManager manager(*conn_)); // the stamp table
        TSchemaBuilder builder(*conn_);
        for (int i = 0; i < priorRuns; ++i)
            VT_TRY(applyDefinition(builder));
        for (const QString &sql : setup)
            VT_TRY(test::exec(*conn_, sql));
        // Taken after the setup and before the definition, so any difference later comes from the
        // definition. Sorting by Ordem keeps the two lists comparable item by item.
        const QVariantList timesBefore =
            test::column(*conn_, QStringLiteral("SELECT Data_Hora FROM QN_Atualizacoes_Tabelas ORDER BY Ordem"));

        // Not one of the status codes, so a value that was never assigned cannot pass for a
        // result.
        int actual = -1;
        VT_TRY(actual = builder.TableSatusCode(kTable, TSchemaBuilder::stamp(kStamp)));
        QCOMPARE(actual, code);
        VT_TRY(applyDefinition(builder));

        QCOMPARE(stampRows(kTable), rowsAfter);
        const QVariantList timesAfter =
            test::column(*conn_, QStringLiteral("SELECT Data_Hora FROM QN_Atualizacoes_Tabelas ORDER BY Ordem"));
        if (code == 0) {
            QCOMPARE(timesAfter, timesBefore); // nothing recorded
        } else {
            // The latest time is used because the dropped-table case has two rows, the older one
            // left from the prior run.
            const QDateTime applied =
                test::scalar(*conn_, QStringLiteral("SELECT max(Data_Hora) FROM QN_Atualizacoes_Tabelas WHERE Tabela = 'Clientes'"))
                    .toDateTime();
            // The time recorded is the server's Getdate() and not the definition's own stamp. It
            // has to be later than that stamp, or the next run would find the table outdated
            // again.
            QVERIFY2(applied > TSchemaBuilder::stamp(kStamp), qPrintable(applied.toString(Qt::ISODate)));
            // Code 2 adds one row and code 1 rewrites an existing one. The count covers the whole
            // stamp table, so a stray row for another table would show as well.
            QCOMPARE(timesAfter.size(), timesBefore.size() + (code == 2 ? 1 : 0));
        }
        QTEST(columnsOf(*conn_, kTable), "columns");

        QStringList data;
        // The skipped cases keep a table of two columns without Saldo, and naming a missing column
        // would make the query fail. Tables the definition has completed have four.
        const bool hasSaldo = columnsOf(*conn_, kTable).size() > 2;
        Query q(conn_.get());
        // Joining text with NULL gives NULL in SQL, so both parts are replaced by the word NULL
        // first. A row with just a name then reads "ANA|NULL".
        q.setSql(hasSaldo ? QStringLiteral("SELECT isnull(Nome, 'NULL') + '|' + isnull(convert(varchar(20), Saldo), 'NULL') "
                                           "FROM Clientes ORDER BY Ordem")
                          : QStringLiteral("SELECT Nome FROM Clientes ORDER BY Ordem"));
        VT_TRY(for (q.open(); !q.isEof(); q.next()) data << q.value(0).toString());
        QTEST(data.join(QLatin1Char(' ')), "data");

        // whatever the state was, the definition is now up to date
        VT_TRY(actual = builder.TableSatusCode(kTable, TSchemaBuilder::stamp(kStamp)));
        QCOMPARE(actual, 0);
    }

    void statementsOfOneDefinition_data()
    {
        QTest::addColumn<bool>("tablePresent");
        QTest::addColumn<QStringList>("expected");

        const QString create = QStringLiteral("Create Table Clientes(Ordem int identity(1,1) not null)");
        const QString exists = QStringLiteral(" Select * From SYSOBJECTS  Where XTYPE = 'U' and ID = OBJECT_ID('Clientes')");
        // No stamp query appears here: once the presence query finds nothing, the code is 2
        // without reading the stamps. The second existence check belongs to CreateTable, which
        // then sends the creation.
        QStringList fresh{presenceQuery(kTable), exists, create};
        // The table starts with Ordem alone, so each column costs two statements: a look-up that
        // finds nothing, then the Alter Table.
        for (const auto &[name, type] : kColumns)
            fresh << columnLookUp(kTable, name) << QStringLiteral("Alter Table Clientes add ") + name + QLatin1Char(' ') + type;
        fresh << QStringLiteral(" SET DATEFORMAT dmy; \nInsert Into QN_Atualizacoes_Tabelas  (Data_Hora,Tabela) Values (Getdate(),'Clientes')");
        QTest::newRow("absent table") << false << fresh;

        // Nome exists already, so its look-up has no Alter Table after it, while Saldo and Ativo
        // get one. The existence check is likewise not followed by a creation, and the stamp is
        // updated, not inserted.
        QStringList older{presenceQuery(kTable), stampQuery(kTable), exists, columnLookUp(kTable, "Nome"),
                          columnLookUp(kTable, "Saldo"), "Alter Table Clientes add Saldo Money", columnLookUp(kTable, "Ativo"),
                          "Alter Table Clientes add Ativo bit Default 0",
                          " SET DATEFORMAT dmy; \nUpdate QN_Atualizacoes_Tabelas  Set Data_Hora = Getdate() Where Tabela = 'Clientes'"};
        QTest::newRow("present, older stamp") << true << older;
    }

    void statementsOfOneDefinition()
    {
        QFETCH(bool, tablePresent);
        freshDatabase();
        VT_TRY(TTableManager manager(*conn_));
        if (tablePresent) {
            VT_TRY(test::exec(*conn_, QStringLiteral("Create Table Clientes (Ordem int identity(1,1) not null, Nome Varchar(40))")));
            // Day and month are equal in this date, so it reads the same under either date format.
            VT_TRY(test::exec(*conn_, QStringLiteral("INSERT INTO QN_Atualizacoes_Tabelas (Tabela, Data_Hora) VALUES ('Clientes', '2020-01-01')")));
        }
        TSchemaBuilder builder(*conn_);
        // Created after the preparation, so the list holds the statements of the definition and
        // not those that set up the tables.
        StatementRecorder recorder;
        VT_TRY(applyDefinition(builder));
        QTEST(recorder.statements, "expected");
    }

    void failedCreationLeavesTheStampAlone()
    {
        freshDatabase();
        VT_TRY(TTableManager manager(*conn_));
        TSchemaBuilder builder(*conn_);
        VT_TRY(builder.CreateTable(kTable));
        // CreateTable has already taken effect when this fails. The table stays with its Ordem
        // column, and no stamp row exists because UpdateTable was not reached.
        QVERIFY_THROWS_EXCEPTION(DbError, builder.CreateField(kTable, QStringLiteral("Nome"), QStringLiteral("Tipo_Inexistente")));
        QCOMPARE(stampRows(kTable), 0);
        QCOMPARE(columnsOf(*conn_, kTable), QStringList{"Ordem int not null"});
    }

    void catalogueOnANewDatabase()
    {
        freshDatabase();
        VT_TRY({
            TTableManager manager(*conn_);
            manager.CreateReportBuildTable();
            manager.CreateGeneralParametersTable();
            manager.CreateValoresEncomendas();
            manager.CreateFormasPagamento();
            manager.CreateEntregas();
        });

        // Five calls leave six rows: CreateEntregas covers both Vantiro and Vantiro_Etiquetas. The
        // report tables share the one row named rb_field. Ordem gives the order in which rows were
        // recorded.
        QCOMPARE(test::column(*conn_, QStringLiteral("SELECT Tabela FROM QN_Atualizacoes_Tabelas ORDER BY Ordem")),
                 (QVariantList{"rb_field", "Vantiro_Parametros_Gerais", "Vantiro_ValoresEncomendas", "Vantiro_FormasPagamento",
                               "Vantiro", "Vantiro_Etiquetas"}));
        // A row without a time would count as older and make its definition run again.
        QCOMPARE(test::scalar(*conn_, QStringLiteral("SELECT count(*) FROM QN_Atualizacoes_Tabelas WHERE Data_Hora IS NULL")).toInt(), 0);

        const QList<QPair<QString, QStringList>> tables = {
            {"QN_Atualizacoes_Tabelas", {"Ordem int not null", "Tabela varchar(50)", "Data_Hora datetime"}},
            {"Vantiro_Parametros_Gerais", {"Ordem int not null", "UltimaEtiqueta int", "Ordem_Ticket_Comprovante int"}},
            {"Vantiro_ValoresEncomendas", {"Ordem int not null", "Descricao varchar(30)", "Valor money", "Inativo bit"}},
            {"Vantiro_FormasPagamento", {"Ordem int not null", "Descricao varchar(30)", "Inativo bit"}},
            {"Vantiro",
             {"Ordem int not null", "Data datetime", "Cliente varchar(40)", "Fone varchar(25)", "Ordem_FormaPagamento int",
              "Data_Hora_Recebimento datetime"}},
            {"Vantiro_Etiquetas",
             {"Ordem int not null", "Ordem_Vantiro int", "Etiqueta varchar(25)", "Valor money", "Ordem_TipoEncomendas int"}},
            {"rb_field",
             {"table_name varchar(60) not null", "field_name varchar(60) not null", "field_alias varchar(60)", "datatype varchar(60)",
              "selectable char(1)", "searchable char(1)", "sortable char(1)", "autosearch char(1)", "mandatory char(1)"}},
            {"rb_folder", {"folder_id int not null", "folder_name varchar(60) not null", "parent_id int not null"}},
            {"rb_item",
             {"item_id int not null", "folder_id int not null", "id_online int", "item_name varchar(60) not null", "item_size int",
              "item_type int not null", "modified datetime not null", "deleted datetime", "template image",
              "Seguranca varchar(50)"}},
            {"rb_join",
             {"table_name1 varchar(60) not null", "table_name2 varchar(60) not null", "join_type varchar(60)",
              "field_names1 varchar(255)", "operators varchar(60)", "field_names2 varchar(255)"}},
            {"rb_table", {"table_name varchar(60) not null", "table_alias varchar(60) not null"}},
        };
        for (const auto &[table, columns] : tables)
            QCOMPARE(columnsOf(*conn_, table), columns);

        // Ordem is the identity of every application table; the report tables keep their own
        QCOMPARE(test::column(*conn_, QStringLiteral("SELECT o.name + '.' + c.name FROM sys.columns c JOIN sys.objects o "
                                                     "ON o.object_id = c.object_id WHERE c.is_identity = 1 ORDER BY o.name")),
                 (QVariantList{"QN_Atualizacoes_Tabelas.Ordem", "rb_folder.folder_id", "rb_item.item_id", "Vantiro.Ordem",
                               "Vantiro_Etiquetas.Ordem", "Vantiro_FormasPagamento.Ordem", "Vantiro_Parametros_Gerais.Ordem",
                               "Vantiro_ValoresEncomendas.Ordem"}));
        // A table without a clustered index has an unnamed entry in sys.indexes, which the filter
        // leaves out.
        QCOMPARE(test::column(*conn_, QStringLiteral("SELECT o.name + '.' + i.name FROM sys.indexes i JOIN sys.objects o "
                                                     "ON o.object_id = i.object_id WHERE i.name IS NOT NULL ORDER BY o.name, i.name")),
                 (QVariantList{"rb_field.PK_rb_field", "rb_field.rb_table_field_alias_idx", "rb_field.rb_table_field_name_idx",
                               "rb_folder.folder_idx", "rb_folder.parent_idx", "rb_folder.PK_rb_folder",
                               "rb_item.folder_item_name_idx", "rb_item.item_id_idx", "rb_item.PK_rb_item",
                               "rb_join.PK_rb_join", "rb_join.rb_table1_table2_idx", "rb_table.PK_rb_table",
                               "rb_table.table_name_idx", "Vantiro.IX_Vantiro_Data",
                               "Vantiro.IX_Vantiro_Ordem_FormaPagamento", "Vantiro_Etiquetas.IX_Vantiro_Etiquetas_Etiqueta",
                               "Vantiro_Etiquetas.IX_Vantiro_Etiquetas_Ordem_TipoEncomendas",
                               "Vantiro_Etiquetas.IX_Vantiro_Etiquetas_Ordem_Vantiro"}));

        // defaults of the type texts
        VT_TRY(test::exec(*conn_, QStringLiteral("Insert Into Vantiro_Parametros_Gerais (Ordem_Ticket_Comprovante) Values (NULL); "
                                                 "Insert Into Vantiro_FormasPagamento (Descricao) Values ('PIX'); "
                                                 "Insert Into Vantiro_ValoresEncomendas (Descricao, Valor) Values ('MEDIA', 7.25); "
                                                 "Insert Into Vantiro (Cliente, Fone, Ordem_FormaPagamento) Values ('ANA', '1', -1)")));
        QCOMPARE(test::scalar(*conn_, QStringLiteral("SELECT UltimaEtiqueta FROM Vantiro_Parametros_Gerais")).toInt(), 0);
        QCOMPARE(test::scalar(*conn_, QStringLiteral("SELECT Inativo FROM Vantiro_FormasPagamento")).toBool(), false);
        QCOMPARE(test::scalar(*conn_, QStringLiteral("SELECT Inativo FROM Vantiro_ValoresEncomendas")).toBool(), false);
        // The insert left out three columns: Data was filled by its default, Data_Hora_Recebimento
        // has none and stays NULL, and Ordem starts at 1 as the identity's first value.
        QCOMPARE(test::scalar(*conn_, QStringLiteral("SELECT count(*) FROM Vantiro WHERE Data IS NOT NULL AND "
                                                     "Data_Hora_Recebimento IS NULL AND Ordem = 1")).toInt(), 1);
    }

    void secondRunSendsOnlyTheStampQueries()
    {
        freshDatabase();
        const QStringList order{"Vantiro_Parametros_Gerais", "Vantiro_ValoresEncomendas", "Vantiro_FormasPagamento", "Vantiro",
                                "Vantiro_Etiquetas"};
        // The manager lives inside the lambda, so the later run uses a new object and can know of
        // the first one just through the database.
        auto run = [&] {
            TTableManager manager(*conn_);
            manager.CreateReportBuildTable();
            manager.CreateGeneralParametersTable();
            manager.CreateValoresEncomendas();
            manager.CreateFormasPagamento();
            manager.CreateEntregas();
        };
        VT_TRY(run());
        // Style 121 includes milliseconds, so a stamp rewritten moments later would still differ
        // in the text.
        const QVariantList rowsBefore = test::column(*conn_, QStringLiteral("SELECT Tabela + ' ' + convert(varchar(30), Data_Hora, 121) "
                                                                             "FROM QN_Atualizacoes_Tabelas ORDER BY Ordem"));

        // The manager is built before the recorder starts, which keeps its constructor's
        // statements out of the comparison.
        TTableManager manager(*conn_);
        StatementRecorder recorder;
        VT_TRY(manager.CreateReportBuildTable());
        VT_TRY(manager.CreateGeneralParametersTable());
        VT_TRY(manager.CreateValoresEncomendas());
        VT_TRY(manager.CreateFormasPagamento());
        VT_TRY(manager.CreateEntregas());
        // Two queries per stamped table, presence and then stamp, in calling order: 2 for rb_field
        // and 10 for the five others, 12 altogether.
        QStringList expected{presenceQuery("rb_field"), stampQuery("rb_field")};
        for (const QString &table : order)
            expected << presenceQuery(table) << stampQuery(table);
        QCOMPARE(recorder.statements, expected);
        QCOMPARE(test::column(*conn_, QStringLiteral("SELECT Tabela + ' ' + convert(varchar(30), Data_Hora, 121) "
                                                     "FROM QN_Atualizacoes_Tabelas ORDER BY Ordem")),
                 rowsBefore);
    }

    void olderVantiroGetsItsMissingColumn()
    {
        freshDatabase();
        VT_TRY(TTableManager manager(*conn_));
        // An earlier shape of the table, lacking Data_Hora_Recebimento. The row added next checks
        // that existing data survives the upgrade.
        VT_TRY(test::exec(*conn_, QStringLiteral("Create Table Vantiro (Ordem int identity(1,1) not null, Data DateTime Default GetDate(), "
                                                 "Cliente Varchar(40), Fone Varchar(25), Ordem_FormaPagamento Int)")));
        VT_TRY(test::exec(*conn_, QStringLiteral("Set DateFormat dmy; Insert Into Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento) "
                                                 "Values ('14/10/2022 09:30:00', 'JOSÉ', '1111', 2)")));
        // One minute before the time checked below. The catalogue's stamp for Vantiro must be
        // later than this for the column to be added.
        VT_TRY(test::exec(*conn_, QStringLiteral("Set DateFormat dmy; Insert Into QN_Atualizacoes_Tabelas (Tabela, Data_Hora) "
                                                 "Values ('Vantiro', '15/10/2022 16:11:00')")));

        VT_TRY(TTableManager(*conn_).CreateEntregas());

        // Alter Table appends new columns, so the added one is expected at the end.
        QCOMPARE(columnsOf(*conn_, QStringLiteral("Vantiro")).last(), QStringLiteral("Data_Hora_Recebimento datetime"));
        QCOMPARE(stampRows(QStringLiteral("Vantiro")), 1);
        QVERIFY(test::scalar(*conn_, QStringLiteral("SELECT Data_Hora FROM QN_Atualizacoes_Tabelas WHERE Tabela = 'Vantiro'")).toDateTime()
                > TSchemaBuilder::stamp(QStringLiteral("15/10/2022 16:12:00")));
        // The old values must come back unchanged, with NULL in the new column. The isnull around
        // it is needed because a NULL part would turn the whole joined text into NULL.
        QCOMPARE(test::scalar(*conn_, QStringLiteral("SELECT Cliente + '|' + Fone + '|' + convert(varchar(30), Data, 121) + '|' + "
                                                     "convert(varchar(5), Ordem_FormaPagamento) + '|' + "
                                                     "isnull(convert(varchar(30), Data_Hora_Recebimento, 121), 'NULL') FROM Vantiro"))
                     .toString(),
                 QStringLiteral("JOSÉ|1111|2022-10-14 09:30:00.000|2|NULL"));
        // The same call goes on to the second table, which did not exist here, and records its
        // first stamp.
        QCOMPARE(stampRows(QStringLiteral("Vantiro_Etiquetas")), 1);
    }

    void reportTablesMadeElsewhere()
    {
        freshDatabase();
        VT_TRY(TTableManager manager(*conn_));
        // Sending the batch directly creates the report tables without a stamp row, so the manager
        // later finds rb_field present but unstamped.
        VT_TRY(test::exec(*conn_, TTableManager::reportTablesBatch()));

        // first request: the stamp is recorded, then the batch fails on the existing tables
        QString message;
        // Caught by hand to compare the server's message. If nothing is thrown, the message stays
        // empty and the comparison below fails.
        try {
            TTableManager(*conn_).CreateReportBuildTable();
        } catch (const DbError &e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("There is already an object named 'rb_field' in the database."));
        // The row written before the batch remains after the failure, and it is what makes the
        // second request skip the batch.
        QCOMPARE(stampRows(QStringLiteral("rb_field")), 1);

        // second request: skipped, no creation statement is sent
        TTableManager manager(*conn_);
        StatementRecorder recorder;
        VT_TRY(manager.CreateReportBuildTable());
        QCOMPARE(recorder.statements, (QStringList{presenceQuery("rb_field"), stampQuery("rb_field")}));
        QCOMPARE(stampRows(QStringLiteral("rb_field")), 1);
    }

    void stampText()
    {
        // Day and month are both possible as a month here, so this fixes the reading: 12 October,
        // not 10 December.
        QCOMPARE(TSchemaBuilder::stamp(QStringLiteral("12/10/2022 08:50:00")), QDateTime(QDate(2022, 10, 12), QTime(8, 50)));
        // Text in another format gives an invalid date-time instead of an exception, so a caller
        // has to check isValid() to notice it.
        QVERIFY(!TSchemaBuilder::stamp(QStringLiteral("2022-10-12")).isValid());
    }
};

// Runs the tests with a core application and no GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
