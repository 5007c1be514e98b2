// The database console's statements run through the embedded engine: database administration,
// the schema browser's catalogue queries, table maintenance, the record copy batch and queries a
// technician types. Batch in, rows or error text out.
#include "conformance.h"

#include "engine/session.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantiro::engine;
using conformance::runBatch;
using conformance::runScript;

namespace {

// The column detail queries of the schema browser for one table and column.
std::string typeQuery(const std::string &table, const std::string &column)
{
    return " SELECT Data_Type, IS_Nullable, CHARACTER_MAXIMUM_LENGTH   FROM INFORMATION_SCHEMA.COLUMNS  WHERE TABLE_NAME = '" +
           table + "' and COLUMN_NAME = '" + column + "'";
}

std::string defaultQuery(const std::string &table, const std::string &column)
{
    return " SELECT OBJECT_NAME(cdefault) Coluna FROM dbo.syscolumns   WHERE id = OBJECT_ID('" + table + "') " +
           "  AND name = '" + column + "'";
}

std::string primaryKeyQuery(const std::string &table, const std::string &column)
{
    return " SELECT constraint_name AS PK  FROM information_schema.key_column_usage  WHERE "
           "OBJECTPROPERTY(OBJECT_ID(constraint_name), 'IsPrimaryKey') = 1  and table_name = '" +
           table + "'" + " and Column_Name = '" + column + "'";
}

std::string foreignKeyQuery(const std::string &table, const std::string &column)
{
    return " SELECT    f.name AS foreign_key_name  FROM sys.foreign_keys AS f  Inner Join sys.foreign_key_columns AS fc "
           "    ON f.object_id = fc.constraint_object_id  Inner Join dbo.syscolumns  coluna On id =  f.parent_object_id "
           " Where f.parent_object_id = OBJECT_ID('" +
           table + "')" + "   and coluna.name = '" + column + "' and status = 0 ";
}

// The column search of the schema browser with a pattern already formed from the mode.
std::string columnSearch(const std::string &pattern)
{
    return "DECLARE @column sysname  SET @column = '" + pattern + "'" + " SELECT Distinct b.name AS TABELA " +
           " FROM dbo.syscolumns a JOIN dbo.sysobjects b ON a.id = b.id " + " WHERE a.name LIKE @column " +
           " AND b.xtype = 'U'" + " ORDER BY tabela ";
}

// The record copy batch of table maintenance.
std::string copyBatch(const std::string &fromDb, const std::string &fromTable, const std::string &toDb,
                      const std::string &toTable)
{
    return "IF OBJECT_ID('tempdb..#TempTable') IS NOT NULL  DROP TABLE #TempTable                        SELECT * INTO "
           "#TempTable  FROM " +
           fromDb + ".." + fromTable + "; " + std::string(21, ' ') + " ALTER TABLE #TempTable " + " DROP COLUMN Ordem; " +
           std::string(20, ' ') + " Insert Into " + toDb + ".." + toTable + " Select * From #TempTable ";
}

std::string attachStatement(const std::string &path, const std::string &base)
{
    return "  USE master ;   CREATE DATABASE " + base + "  ON (FILENAME = '" + path + base + ".mdf'), " +
           "  (FILENAME = '" + path + base + "_Log.ldf') " + "  FOR ATTACH; ";
}

std::string detachStatement(const std::string &base)
{
    return " USE master ;  ALTER DATABASE " + base + " SET SINGLE_USER WITH ROLLBACK IMMEDIATE " +
           " EXEC sp_detach_db @dbname = N'" + base + "'";
}

std::string dropStatement(const std::string &base)
{
    return "  USE master ;   DROP DATABASE " + base;
}

std::string createTableStatement(const std::string &reference, const std::string &bare)
{
    return "Create Table " + reference + "(Ordem int identity(1,1) Not Null " + " CONSTRAINT PK_" + bare +
           " PRIMARY KEY (Ordem) ); ";
}

std::string replaceAll(std::string s, const std::string &from, const std::string &to)
{
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    return s;
}

} // namespace

class ConsoleConformanceTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::shared_ptr<Instance> instance_;
    std::unique_ptr<Session> session_;
    std::string setupOutput_;

    std::string folder() const { return dir_.path().toStdString() + "/dados/"; }

    // A fresh instance with the shop's database (three tables with rows, a view) and an empty
    // second database Base1, the session on QN_Principal.
    void freshInstance()
    {
        session_.reset();
        instance_.reset();
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder()));
        instance_ = Instance::open(dir_.path().toStdString() + "/instancia");
        session_ = std::make_unique<Session>(instance_);
        session_->setClock([] { return std::string("2026-12-14 10:30:00.123"); });
        std::string script =
            "CREATE DATABASE QN_Principal ON (NAME = QN_Principal_dat, FILENAME = '%DIR%QN_Principal.mdf') "
            "LOG ON (NAME = QN_Principal_log, FILENAME = '%DIR%QN_Principal_Log.ldf')\nGO\n"
            "CREATE DATABASE Base1 ON (FILENAME = '%DIR%Base1.mdf')\nGO\n"
            "USE QN_Principal\nGO\n"
            "Create Table Vantiro_FormasPagamento(Ordem int identity(1,1) not null, Descricao Varchar(30), Inativo bit Default 0)\nGO\n"
            "Create Table Vantiro_ValoresEncomendas(Ordem int identity(1,1) not null, Descricao Varchar(30), Valor Money, Inativo bit Default 0)\nGO\n"
            "Create Table Vantiro(Ordem int identity(1,1) not null, Data DateTime Default GetDate(), Cliente Varchar(40), "
            "Fone Varchar(25), Ordem_FormaPagamento Int, Data_Hora_Recebimento DateTime, Obs Varchar(MAX))\nGO\n"
            "Create Table Vantiro_Etiquetas(Ordem int identity(1,1) not null, Ordem_Vantiro Int, Etiqueta Varchar(25), "
            "Valor Money, Ordem_TipoEncomendas Int)\nGO\n"
            "Create View Vantiro_Resumo As Select Ordem, Cliente From Vantiro\nGO\n"
            "Insert into Vantiro_FormasPagamento(Descricao) Values('DINHEIRO'),('CARTÃO'),('PIX')\nGO\n"
            "Insert into Vantiro_ValoresEncomendas(Descricao,Valor) Values('PEQUENA','12.50'),('GRANDE','1234.50')\nGO\n"
            "Insert Into Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento, Data_Hora_Recebimento) Values "
            "('2026-12-14 09:00:00', 'JOSÉ D''ÁVILA', '1111', 1, '2026-12-14 09:00:00'),"
            "('2026-12-14 15:45:10.250', 'MARIA', '2222', -1, NULL),"
            "('2026-12-13 23:59:59.997', 'ANA', '3333', 2, '2026-12-13 23:59:59.997')\nGO\n"
            "Insert Into Vantiro_Etiquetas (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas) Values "
            "(1,'12','12.50',1),(1,'0013','1234.50',2),(2,'500','12.50',1),(3,'501','12.50',1)\n";
        setupOutput_ = runScript(*session_, replaceAll(script, "%DIR%", folder()));
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void setupIsAccepted()
    {
        freshInstance();
        QVERIFY2(setupOutput_.find('!') == std::string::npos, setupOutput_.c_str());
    }

    void statements_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, const std::string &script, const char *expected) {
            QTest::newRow(name) << QString::fromStdString(script) << QString::fromUtf8(expected);
        };
        const std::string go = "\nGO\n";

        // ---- databases ----
        row("database list in server order", "SELECT name FROM sys.databases", "master\ntempdb\nQN_Principal\nBase1");
        row("use master", "USE master\nGO\nselect db_name()", "\n--\nmaster");
        row("detach, then attach from the files",
            detachStatement("Base1") + go + "select count(*) from sys.databases where name = 'Base1'" + go +
                attachStatement("%DIR%", "Base1") + go + "select name from sys.databases where name = 'Base1'" + go +
                "select db_name()",
            "\n--\n0\n--\n\n--\nBase1\n--\nmaster");
        row("detach leaves the current database master",
            "USE Base1\nGO\n" + detachStatement("Base1") + go + "select db_name()", "\n--\n\n--\nmaster");
        row("attach of a file that is not there",
            attachStatement("%DIR%", "Nenhuma"),
            "!Unable to open the physical file \"%DIR%Nenhuma.mdf\". Operating system error 2: \"2(The system cannot find the file specified.)\".");
        row("attach of a database that exists", attachStatement("%DIR%", "QN_Principal"),
            "!Database 'QN_Principal' already exists. Choose a different database name.");
        row("detach of a name that needs quoting", detachStatement("Minha Base"), "!Incorrect syntax near 'Base'.");
        row("drop, the selected database with it",
            "USE Base1" + go + dropStatement("Base1") + go + "select count(*) from sys.databases where name = 'Base1'" + go +
                "select db_name()" + go + "USE Base1",
            "\n--\n\n--\n0\n--\nmaster\n--\n!Database 'Base1' does not exist. Make sure that the name is entered correctly.");
        row("drop of a missing database", dropStatement("Nenhuma"),
            "!Cannot drop the database 'Nenhuma', because it does not exist or you do not have permission.");
        row("off line and on line",
            "ALTER DATABASE Base1 SET OFFLINE;" + go + "select state_desc from sys.databases where name = 'Base1'" + go +
                "select count(*) from Base1..sysobjects" + go + "ALTER DATABASE Base1 SET ONLINE;" + go +
                "select state_desc from sys.databases where name = 'Base1'",
            "\n--\nOFFLINE\n--\n!Database 'Base1' cannot be opened because it is offline.\n--\n\n--\nONLINE");

        // ---- table and column listings ----
        row("user tables and views",
            "select TABLE_NAME, TABLE_TYPE from INFORMATION_SCHEMA.TABLES order by TABLE_NAME",
            "Vantiro|BASE TABLE\nVantiro_Etiquetas|BASE TABLE\nVantiro_FormasPagamento|BASE TABLE\nVantiro_Resumo|VIEW\n"
            "Vantiro_ValoresEncomendas|BASE TABLE");
        row("base tables only",
            "select TABLE_NAME from INFORMATION_SCHEMA.TABLES where TABLE_TYPE = 'BASE TABLE' order by TABLE_NAME",
            "Vantiro\nVantiro_Etiquetas\nVantiro_FormasPagamento\nVantiro_ValoresEncomendas");
        row("names that need quoting in brackets",
            "create table [Minha Tabela] (a int)" + go +
                "select QUOTENAME(name), QUOTENAME('a]b') from sys.tables where name like 'Minha%'",
            "\n--\n[Minha Tabela]|[a]]b]");
        row("columns in table order",
            "select COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = 'Vantiro_Etiquetas' order by ORDINAL_POSITION",
            "Ordem\nOrdem_Vantiro\nEtiqueta\nValor\nOrdem_TipoEncomendas");
        row("row count", " Select COUNT(*) Total From Vantiro_Etiquetas", "4");

        // ---- SET IDENTITY_INSERT (the INSERT script of a table with an identity column) ----
        row("identity insert for one table of the session at a time",
            "SET IDENTITY_INSERT Vantiro_FormasPagamento ON" + go + "SET IDENTITY_INSERT Vantiro_ValoresEncomendas ON" + go +
                "SET IDENTITY_INSERT Vantiro_ValoresEncomendas OFF" + go +
                "INSERT INTO Vantiro_FormasPagamento (Ordem, Descricao) VALUES (7, 'BOLETO')" + go +
                "select Ordem from Vantiro_FormasPagamento where Descricao = 'BOLETO'",
            "\n--\n!IDENTITY_INSERT is already ON for table 'QN_Principal.dbo.Vantiro_FormasPagamento'. Cannot perform SET "
            "operation for table 'Vantiro_ValoresEncomendas'.\n--\n\n--\n\n--\n7");
        row("identity insert on needs the identity value",
            "SET IDENTITY_INSERT Vantiro_FormasPagamento ON" + go +
                "INSERT INTO Vantiro_FormasPagamento (Descricao) VALUES ('BOLETO')",
            "\n--\n!Explicit value must be specified for identity column in table 'Vantiro_FormasPagamento' either when "
            "IDENTITY_INSERT is set to ON or when a replication user is inserting into a NOT FOR REPLICATION identity column.");
        row("identity insert off refuses the identity value",
            "SET IDENTITY_INSERT Vantiro_FormasPagamento ON" + go + "SET IDENTITY_INSERT Vantiro_FormasPagamento OFF" + go +
                "INSERT INTO Vantiro_FormasPagamento (Ordem, Descricao) VALUES (9, 'BOLETO')",
            "\n--\n\n--\n!Cannot insert explicit value for identity column in table 'Vantiro_FormasPagamento' when "
            "IDENTITY_INSERT is set to OFF.");
        row("identity counter moves past inserted values",
            "SET IDENTITY_INSERT Vantiro_FormasPagamento ON" + go +
                "INSERT INTO Vantiro_FormasPagamento (Ordem, Descricao) VALUES (10, 'BOLETO')" + go +
                "SET IDENTITY_INSERT Vantiro_FormasPagamento OFF" + go +
                "INSERT INTO Vantiro_FormasPagamento (Descricao) VALUES ('CHEQUE')" + go +
                "select Ordem from Vantiro_FormasPagamento where Descricao = 'CHEQUE'",
            "\n--\n\n--\n\n--\n\n--\n11");
        row("row count of a view", " Select COUNT(*) Total From Vantiro_Resumo", "3");

        // ---- column details ----
        row("type of a varchar", typeQuery("Vantiro_FormasPagamento", "Descricao"), "varchar|YES|30");
        row("type of an identity", typeQuery("Vantiro_FormasPagamento", "Ordem"), "int|NO|NULL");
        row("type of a varchar(MAX)", typeQuery("Vantiro", "Obs"), "varchar|YES|-1");
        row("type of a column that is not there", typeQuery("Vantiro", "Nada"), "");
        row("unnamed default constraint named as SQL Server names it",
            "select case when Coluna like 'DF[_][_]Vantiro[_]F[_][_]Inati[_][_]________' then 'ok' else Coluna end from (" +
                defaultQuery("Vantiro_FormasPagamento", "Inativo") + ") x",
            "ok");
        row("named default constraint",
            "ALTER TABLE Vantiro_FormasPagamento ADD Codigo int NULL CONSTRAINT DF_Codigo DEFAULT 7" + go +
                defaultQuery("Vantiro_FormasPagamento", "Codigo"),
            "\n--\nDF_Codigo");
        row("no default constraint", defaultQuery("Vantiro", "Cliente"), "NULL");
        row("primary key of the created table",
            createTableStatement("QN_Principal..Teste", "Teste") + go + primaryKeyQuery("Teste", "Ordem"),
            "\n--\nPK_Teste");
        row("no primary key", primaryKeyQuery("Vantiro", "Ordem"), "");
        row("unique key is not a primary key",
            "alter table Vantiro add constraint UQ_Fone unique (Fone)" + go + primaryKeyQuery("Vantiro", "Fone"), "\n--\n");
        row("foreign key of a not null column",
            "create table Pai (Ordem int identity(1,1) not null constraint PK_Pai primary key)" + go +
                "create table Filho (Ordem int identity(1,1) not null, Ordem_Pai int not null "
                "constraint FK_Filho_Pai foreign key references Pai (Ordem), Nome varchar(10))" + go +
                foreignKeyQuery("Filho", "Ordem_Pai") + go + foreignKeyQuery("Filho", "Nome"),
            "\n--\n\n--\nFK_Filho_Pai\n--\n");
        row("foreign key rows",
            "create table Pai (Ordem int identity(1,1) not null primary key, Codigo int not null unique)" + go +
                "create table Filho (Ordem int identity(1,1) not null, Ordem_Pai int not null, Cod int)" + go +
                "alter table Filho add constraint FK_A foreign key (Ordem_Pai) references Pai (Ordem)" + go +
                "alter table Filho add foreign key (Cod) references dbo.Pai (Codigo)" + go +
                "select f.name, object_name(f.parent_object_id), object_name(f.referenced_object_id), "
                "fc.constraint_column_id, fc.parent_column_id, fc.referenced_column_id from sys.foreign_keys f "
                "join sys.foreign_key_columns fc on fc.constraint_object_id = f.object_id where f.name = 'FK_A'" + go +
                "select case when name like 'FK[_][_]Filho[_][_]Cod[_][_]________' then 'ok' else name end, "
                "objectproperty(object_id, 'IsForeignKey') from sys.foreign_keys where name <> 'FK_A'",
            "\n--\n\n--\n\n--\n\n--\nFK_A|Filho|Pai|1|2|1\n--\nok|1");
        row("foreign key checks its rows",
            "create table Pai (Ordem int identity(1,1) not null primary key)" + go + "insert into Pai default values" + go +
                "create table Filho (Ordem int identity(1,1) not null, Ordem_Pai int constraint FK_F references Pai)" + go +
                "insert into Filho (Ordem_Pai) values (1)" + go + "insert into Filho (Ordem_Pai) values (NULL)" + go +
                "insert into Filho (Ordem_Pai) values (2)" + go + "delete from Pai" + go +
                "select count(*) from Filho",
            "\n--\n\n--\n\n--\n\n--\n\n--\n!The INSERT statement conflicted with the FOREIGN KEY constraint \"FK_F\". "
            "The conflict occurred in database \"QN_Principal\", table \"dbo.Pai\", column 'Ordem'.\n--\n"
            "!The DELETE statement conflicted with the REFERENCE constraint \"FK_F\". The conflict occurred in database "
            "\"QN_Principal\", table \"dbo.Filho\", column 'Ordem_Pai'.\n--\n2");
        row("foreign key messages name the objects as they are now",
            "create table Pai (Ordem int identity(1,1) not null primary key, Nome varchar(10) unique)" + go +
                "create table Filho (Ordem int identity(1,1) not null, Nome varchar(10) constraint FK_N references Pai (Nome))" + go +
                "insert into Pai (Nome) values ('abc')" + go + "insert into Filho (Nome) values ('ABC ')" + go +
                "exec sp_rename 'Filho.Nome', 'NomePai', 'COLUMN'" + go + "exec sp_rename 'Pai', 'Pais'" + go +
                "insert into Filho (NomePai) values ('x')" + go + "update Pais set Nome = 'y'" + go +
                "update Filho set NomePai = 'z'" + go + "truncate table Pais" + go + "select count(*) from Filho",
            "\n--\n\n--\n\n--\n\n--\n\n--\n\n--\n!The INSERT statement conflicted with the FOREIGN KEY constraint \"FK_N\". "
            "The conflict occurred in database \"QN_Principal\", table \"dbo.Pais\", column 'Nome'.\n--\n"
            "!The UPDATE statement conflicted with the REFERENCE constraint \"FK_N\". The conflict occurred in database "
            "\"QN_Principal\", table \"dbo.Filho\", column 'NomePai'.\n--\n"
            "!The UPDATE statement conflicted with the FOREIGN KEY constraint \"FK_N\". The conflict occurred in database "
            "\"QN_Principal\", table \"dbo.Pais\", column 'Nome'.\n--\n"
            "!Cannot truncate table 'Pais' because it is being referenced by a FOREIGN KEY constraint.\n--\n1");
        row("foreign key to columns without a key",
            "create table Pai (Ordem int identity(1,1) not null primary key, Nome varchar(10))" + go +
                "create table Filho (Ordem int identity(1,1) not null, Nome varchar(10) constraint FK_N references Pai (Nome))",
            "\n--\n!There are no primary or candidate keys in the referenced table 'Pai' that match the referencing column "
            "list in the foreign key 'FK_N'.");
        row("cascading foreign key", "create table Filho (Ordem int identity(1,1) not null, Ordem_V int references Vantiro (Ordem) on delete cascade)",
            "!The construct 'ON DELETE CASCADE' is not supported by the embedded engine.");
        row("a referenced table is not dropped",
            "create table Pai (Ordem int identity(1,1) not null primary key)" + go +
                "create table Filho (Ordem int identity(1,1) not null, Ordem_Pai int constraint FK_F references Pai (Ordem))" + go +
                "drop table Pai" + go + "drop table Filho" + go + "drop table Pai" + go + "select count(*) from sys.foreign_keys",
            "\n--\n\n--\n!Could not drop object 'Pai' because it is referenced by a FOREIGN KEY constraint.\n--\n\n--\n\n--\n0");
        row("foreign key to a missing table",
            "create table Filho (Ordem int identity(1,1) not null, Ordem_Pai int references Nada (Ordem))",
            "!Foreign key 'FK__Filho__Ordem__%HEX%' references invalid table 'Nada'.");

        // ---- column search ----
        row("column search exact", columnSearch("Valor"), "Vantiro_Etiquetas\nVantiro_ValoresEncomendas");
        row("column search begins with, '_' a wildcard, each table once", columnSearch("ORDEM_%"),
            "Vantiro\nVantiro_Etiquetas");
        row("column search ends with", columnSearch("%cao"), "Vantiro_FormasPagamento\nVantiro_ValoresEncomendas");
        row("column search contains, views left out", columnSearch("%lien%"), "Vantiro");
        row("select built from the chosen columns", "Select Ordem, Cliente From QN_Principal..Vantiro",
            "1|JOSÉ D'ÁVILA\n2|MARIA\n3|ANA");
        row("select built with no column chosen", "Select * From QN_Principal..Vantiro_Resumo", "1|JOSÉ D'ÁVILA\n2|MARIA\n3|ANA");
        row("row count of a name in brackets",
            "create table [Minha Tabela] (a int)" + go + "insert into [Minha Tabela] values (1)" + go +
                " Select COUNT(*) Total From [Minha Tabela]",
            "\n--\n\n--\n1");
        row("found table listed", "Select * From QN_Principal..Vantiro_FormasPagamento Where Descricao = 'PIX'", "3|PIX|0");

        // ---- table maintenance ----
        row("rename a table",
            "create table Clientes (Ordem int identity(1,1) not null)" + go + "EXEC sp_rename 'Clientes','Clientes2';" + go +
                "select name from sysobjects where name like 'Clientes%'",
            "\n--\n\n--\nClientes2");
        row("rename to a name in use", "EXEC sp_rename 'Vantiro','Vantiro_Etiquetas';",
            "!There is already an object named 'Vantiro_Etiquetas' in the database.");
        row("create a table in another database, twice",
            " SELECT * FROM SYSOBJECTS  WHERE XTYPE = 'U'  AND NAME = 'Teste'" + go +
                createTableStatement("Base1..Teste", "Teste") + go +
                "USE Base1" + go + " SELECT NAME FROM SYSOBJECTS  WHERE XTYPE = 'U'  AND NAME = 'Teste'" + go +
                "select COLUMN_NAME, DATA_TYPE, IS_NULLABLE from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = 'Teste'" + go +
                "select status from syscolumns where id = object_id('Teste') and name = 'Ordem'" + go +
                primaryKeyQuery("Teste", "Ordem") + go + createTableStatement("Base1..Teste", "Teste"),
            "\n--\n\n--\n\n--\nTeste\n--\nOrdem|int|NO\n--\n128\n--\nPK_Teste\n--\n"
            "!There is already an object named 'Teste' in the database.");
        row("the creation statement as written",
            "Create Table Base1..Teste(Ordem int identity(1,1) Not Null  CONSTRAINT PK_Teste PRIMARY KEY (Ordem) );" + go +
                "insert into Base1..Teste default values" + go + "insert into Base1..Teste default values" + go +
                "select Ordem from Base1..Teste",
            "\n--\n\n--\n\n--\n1\n2");
        row("row count before a drop", "Select Count(*) Total From QN_Principal..Vantiro_Etiquetas Where 1=1 ", "4");
        row("drop an empty table",
            "create table Vazia (Ordem int identity(1,1) not null)" + go + "Drop Table QN_Principal..Vazia" + go +
                "select count(*) from INFORMATION_SCHEMA.TABLES where TABLE_NAME = 'Vazia'",
            "\n--\n\n--\n0");
        row("delete command", "Delete From QN_Principal..Vantiro_Etiquetas Where Ordem = 4" + go +
                                  "select count(*) from Vantiro_Etiquetas",
            "\n--\n3");
        row("add a varchar column with a quoted default",
            "ALTER TABLE Vantiro_FormasPagamento ADD Obs varchar(50) NULL DEFAULT 'abc'" + go +
                "insert into Vantiro_FormasPagamento (Descricao) values ('BOLETO')" + go +
                "select Descricao, Obs from Vantiro_FormasPagamento order by Ordem" + go +
                "select case when Coluna like 'DF[_][_]Vantiro[_]F[_][_]Obs[_][_]________' then 'ok' else Coluna end from (" +
                defaultQuery("Vantiro_FormasPagamento", "Obs") + ") x",
            "\n--\n\n--\nDINHEIRO|NULL\nCARTÃO|NULL\nPIX|NULL\nBOLETO|abc\n--\nok");
        row("add a datetime column defaulting to the time",
            "ALTER TABLE Vantiro_FormasPagamento ADD Criado datetime NULL DEFAULT GETDATE()" + go +
                "insert into Vantiro_FormasPagamento (Descricao) values ('BOLETO')" + go +
                "select Criado from Vantiro_FormasPagamento where Descricao = 'BOLETO'",
            "\n--\n\n--\n2026-12-14 10:30:00.123");
        row("add a column without a default, trailing blank",
            "ALTER TABLE Vantiro_FormasPagamento ADD Codigo int NOT NULL " + go +
                "ALTER TABLE Vantiro_FormasPagamento ADD Codigo2 bigint NULL ",
            "!ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT definition specified, "
            "or the column being added is an identity or timestamp column, or alternatively if none of the previous "
            "conditions are satisfied the table must be empty to allow addition of this column. Column 'Codigo' cannot be "
            "added to non-empty table 'Vantiro_FormasPagamento' because it does not satisfy these conditions.\n--\n");
        row("drop a column held by its default",
            "ALTER TABLE Vantiro_FormasPagamento ADD Obs varchar(50) NULL CONSTRAINT DF_Obs DEFAULT 'abc'" + go +
                "ALTER TABLE Vantiro_FormasPagamento DROP COLUMN Obs ",
            "\n--\n!The object 'DF_Obs' is dependent on column 'Obs'.\nALTER TABLE DROP COLUMN Obs failed because one or "
            "more objects access this column.");
        row("drop the default, then the column",
            "ALTER TABLE Vantiro_FormasPagamento ADD Obs varchar(50) NULL CONSTRAINT DF_Obs DEFAULT 'abc'" + go +
                "ALTER TABLE Vantiro_FormasPagamento DROP CONSTRAINT DF_Obs" + go +
                "ALTER TABLE Vantiro_FormasPagamento DROP COLUMN Obs " + go +
                "select count(*) from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = 'Vantiro_FormasPagamento'",
            "\n--\n\n--\n\n--\n3");
        row("drop a column held by a foreign key, then its constraint and the column",
            "create table Pai (Ordem int identity(1,1) not null constraint PK_Pai primary key)" + go +
                "create table Filho (Ordem int identity(1,1) not null, Ordem_Pai int not null constraint FK_P references Pai (Ordem), Nome varchar(5))" + go +
                "ALTER TABLE Filho DROP COLUMN Ordem_Pai " + go + "ALTER TABLE Filho DROP CONSTRAINT FK_P" + go +
                "ALTER TABLE Filho DROP COLUMN Ordem_Pai " + go +
                "select count(*) from sys.foreign_keys" + go + "ALTER TABLE Pai DROP CONSTRAINT PK_Pai" + go +
                primaryKeyQuery("Pai", "Ordem"),
            "\n--\n\n--\n!The object 'FK_P' is dependent on column 'Ordem_Pai'.\nALTER TABLE DROP COLUMN Ordem_Pai failed "
            "because one or more objects access this column.\n--\n\n--\n\n--\n0\n--\n\n--\n");
        row("a referenced key is not dropped",
            "create table Pai (Ordem int identity(1,1) not null constraint PK_Pai primary key)" + go +
                "create table Filho (Ordem int identity(1,1) not null, Ordem_Pai int constraint FK_P references Pai (Ordem))" + go +
                "ALTER TABLE Pai DROP CONSTRAINT PK_Pai",
            "\n--\n\n--\n!The constraint 'PK_Pai' is being referenced by table 'Filho', foreign key constraint 'FK_P'.\n"
            "Could not drop constraint. See previous errors.");
        row("drop a constraint that is not there", "ALTER TABLE Vantiro DROP CONSTRAINT DF_Nada",
            "!'DF_Nada' is not a constraint.\nCould not drop constraint. See previous errors.");

        // ---- the record copy ----
        row("copy rows within a database",
            "create table Copia (Ordem int identity(1,1) not null, Ordem_Vantiro Int, Etiqueta Varchar(25), Valor Money, Ordem_TipoEncomendas Int)" + go +
                "insert into Copia (Etiqueta) values ('X')" + go + copyBatch("QN_Principal", "Vantiro_Etiquetas", "QN_Principal", "Copia") + go +
                "select Ordem, Ordem_Vantiro, Etiqueta, Valor from Copia order by Ordem" + go +
                "select count(*) from Vantiro_Etiquetas",
            "\n--\n\n--\n\n--\n1|NULL|X|NULL\n2|1|12|12.5000\n3|1|0013|1234.5000\n4|2|500|12.5000\n5|3|501|12.5000\n--\n4");
        row("copy rows across databases, twice",
            "create table Base1..Vantiro_Etiquetas (Ordem int identity(1,1) not null, Ordem_Vantiro Int, Etiqueta Varchar(25), Valor Money, Ordem_TipoEncomendas Int)" + go +
                copyBatch("QN_Principal", "Vantiro_Etiquetas", "Base1", "Vantiro_Etiquetas") + go +
                copyBatch("QN_Principal", "Vantiro_Etiquetas", "Base1", "Vantiro_Etiquetas") + go +
                "select count(*), max(Ordem), sum(Valor) from Base1..Vantiro_Etiquetas" + go +
                "select Ordem, Etiqueta from Base1..Vantiro_Etiquetas where Ordem in (1, 5)",
            "\n--\n\n--\n\n--\n8|8|2544.0000\n--\n1|12\n5|12");
        row("copy into a table of another shape",
            "create table Base1..Outra (Ordem int identity(1,1) not null, Nome Varchar(5))" + go +
                copyBatch("QN_Principal", "Vantiro_Etiquetas", "Base1", "Outra"),
            "\n--\n!Column name or number of supplied values does not match table definition.");
        row("copy from a table without Ordem",
            "create table SemOrdem (Codigo int)" + go + copyBatch("QN_Principal", "SemOrdem", "QN_Principal", "SemOrdem"),
            "\n--\n!ALTER TABLE DROP COLUMN failed because column 'Ordem' does not exist in table '#TempTable'.");
        row("temp table steps one by one",
            "SELECT * INTO #t FROM Vantiro_FormasPagamento" + go + "select case when OBJECT_ID('tempdb..#t') is null then 0 else 1 end" + go +
                "ALTER TABLE #t DROP COLUMN Ordem" + go + "select * from #t" + go +
                "create table Formas2 (Ordem int identity(1,1) not null, Descricao Varchar(30), Inativo bit)" + go +
                "INSERT INTO Formas2 SELECT * FROM #t" + go + "select * from Formas2 where Ordem = 3",
            "\n--\n1\n--\n\n--\nDINHEIRO|0\nCARTÃO|0\nPIX|0\n--\n\n--\n\n--\n3|PIX|0");

        // ---- typed by a technician ----
        row("typed: select all", "Select * From QN_Principal..Vantiro_FormasPagamento", "1|DINHEIRO|0\n2|CARTÃO|0\n3|PIX|0");
        row("typed: top with order", "select top 2 Etiqueta, Valor from Vantiro_Etiquetas order by Valor desc, Etiqueta",
            "0013|1234.5000\n12|12.5000");
        row("typed: inner join", "select v.Cliente, e.Etiqueta from Vantiro v inner join Vantiro_Etiquetas e on e.Ordem_Vantiro = v.Ordem where v.Ordem = 1 order by e.Etiqueta",
            "JOSÉ D'ÁVILA|0013\nJOSÉ D'ÁVILA|12");
        row("typed: left join and isnull",
            "select v.Ordem, isnull(f.Descricao, 'Receber na Rota') from Vantiro v left join Vantiro_FormasPagamento f on f.Ordem = v.Ordem_FormaPagamento order by v.Ordem",
            "1|DINHEIRO\n2|Receber na Rota\n3|CARTÃO");
        row("typed: group by having", "select Ordem_Vantiro, count(*) Qtd, sum(Valor) Total from Vantiro_Etiquetas group by Ordem_Vantiro having count(*) >= 1 order by Total desc, Ordem_Vantiro",
            "1|2|1247.0000\n2|1|12.5000\n3|1|12.5000");
        row("typed: union all", "select Descricao from Vantiro_FormasPagamento where Ordem = 1 union all select Descricao from Vantiro_ValoresEncomendas order by 1",
            "DINHEIRO\nGRANDE\nPEQUENA");
        row("typed: cte", "with t as (select Ordem_Vantiro, sum(Valor) s from Vantiro_Etiquetas group by Ordem_Vantiro) select Cliente, s from t join Vantiro v on v.Ordem = t.Ordem_Vantiro where s > 100",
            "JOSÉ D'ÁVILA|1247.0000");
        row("typed: in subquery", "select Cliente from Vantiro where Ordem in (select Ordem_Vantiro from Vantiro_Etiquetas where Valor = 12.5) order by Cliente",
            "ANA\nJOSÉ D'ÁVILA\nMARIA");
        row("typed: scalar subquery", "select Cliente, (select count(*) from Vantiro_Etiquetas e where e.Ordem_Vantiro = v.Ordem) from Vantiro v order by Ordem",
            "JOSÉ D'ÁVILA|2\nMARIA|1\nANA|1");
        row("typed: exists", "select count(*) from Vantiro v where not exists (select 1 from Vantiro_Etiquetas e where e.Ordem_Vantiro = v.Ordem and e.Valor > 100)", "2");
        row("typed: case", "select Ordem, case when Ordem_FormaPagamento = -1 then 'A RECEBER' when Ordem_FormaPagamento = 1 then 'DINHEIRO' else 'OUTRO' end from Vantiro order by Ordem",
            "1|DINHEIRO\n2|A RECEBER\n3|OUTRO");
        row("typed: convert styles 103 and 120", "select convert(varchar(10), Data, 103), convert(varchar(19), Data, 120) from Vantiro where Ordem = 3",
            "13/12/2026|2026-12-13 23:59:59");
        row("typed: cast", "select cast(Valor as int), cast(Etiqueta as int) + 1, cast('2026-01-31' as datetime) from Vantiro_Etiquetas where Ordem = 2",
            "1235|14|2026-01-31 00:00:00.000");
        row("typed: date range day first", "set dateformat dmy\nselect count(*) from Vantiro where Data >= '14/12/2026' and Data < '15/12/2026'", "2");
        row("typed: dateadd and datediff", "select dateadd(day, 30, Data), datediff(hour, Data, Data_Hora_Recebimento) from Vantiro where Ordem = 1",
            "2027-01-13 09:00:00.000|0");
        row("typed: datepart year month day", "select datepart(weekday, Data), year(Data), month(Data), day(Data) from Vantiro where Ordem = 2",
            "2|2026|12|14");
        row("typed: getdate", "select getdate(), datediff(day, '2026-12-01', getdate())", "2026-12-14 10:30:00.123|13");
        row("typed: len ltrim rtrim", "select len('  abc  '), ltrim('  abc'), rtrim('abc  ') + '|'", "5|abc|abc|");
        row("typed: substring charindex replace", "select substring(Cliente, 1, 4), charindex('D''', Cliente), replace(Cliente, ' ', '_') from Vantiro where Ordem = 1",
            "JOSÉ|6|JOSÉ_D'ÁVILA");
        row("typed: round and coalesce", "select round(1234.5678, 2), round(Valor / 3, 2), coalesce(Data_Hora_Recebimento, Data) from Vantiro_Etiquetas e join Vantiro v on v.Ordem = e.Ordem_Vantiro where e.Ordem = 3",
            "1234.5700|4.1700|2026-12-14 15:45:10.250");
        row("typed: like with accents", "select Cliente from Vantiro where Cliente like '%ávila%'", "JOSÉ D'ÁVILA");
        row("typed: distinct", "select distinct Valor from Vantiro_Etiquetas order by Valor", "12.5000\n1234.5000");
        row("typed: update with join",
            "update e set Valor = t.Valor from Vantiro_Etiquetas e join Vantiro_ValoresEncomendas t on t.Ordem = e.Ordem_TipoEncomendas where t.Descricao = 'PEQUENA'" + go +
                "update Vantiro_ValoresEncomendas set Valor = Valor * 2 where Descricao = 'PEQUENA'" + go +
                "select sum(Valor) from Vantiro_Etiquetas" + go + "select Valor from Vantiro_ValoresEncomendas where Ordem = 1",
            "\n--\n\n--\n1272.0000\n--\n25.0000");
        row("typed: insert select and delete",
            "insert into Vantiro_FormasPagamento (Descricao, Inativo) select Descricao, 1 from Vantiro_ValoresEncomendas" + go +
                "delete from Vantiro_FormasPagamento where Inativo = 1 and Descricao = 'GRANDE'" + go +
                "select Ordem, Descricao, Inativo from Vantiro_FormasPagamento where Ordem > 3",
            "\n--\n\n--\n4|PEQUENA|1");
        row("typed: insert of all columns",
            "insert into Vantiro_FormasPagamento values ('BOLETO', 1)" + go + "insert into Vantiro_FormasPagamento values (9, 'X', 0)" + go +
                "select Ordem, Descricao, Inativo from Vantiro_FormasPagamento where Ordem > 3",
            "\n--\n!Column name or number of supplied values does not match table definition.\n--\n4|BOLETO|1");
        row("typed: a column outside the grouping", "select Cliente, count(*) from Vantiro",
            "!Column 'Vantiro.Cliente' is invalid in the select list because it is not contained in either an aggregate "
            "function or the GROUP BY clause.");
        row("typed: grouped expression and aliases",
            "select year(v.Data) Ano, count(*) Qtd, max(v.Cliente) from Vantiro v group by year(v.Data)", "2026|3|MARIA");
        row("typed: an ordinal past the select list", "select Cliente from Vantiro order by 2",
            "!The ORDER BY position number 2 is out of range of the number of items in the select list.");
        row("typed: dates typed day first through CONVERT 103",
            "select count(*) from Vantiro where Data >= convert(datetime, '14/12/2026', 103)\nGO\n"
            "select convert(datetime, '2026-12-13 23:59:59', 120), convert(varchar(10), convert(datetime, '01/02/2026', 103), 120)",
            "2\n--\n2026-12-13 23:59:59.000|2026-02-01");
        row("typed: variables", "declare @d datetime, @n int\nset @d = '2026-12-14'\nselect @n = count(*) from Vantiro where Data >= @d\nselect @n, @d",
            "2|2026-12-14 00:00:00.000");
        row("typed: aggregates", "select count(*), count(Data_Hora_Recebimento), min(Valor), max(Valor), avg(Valor) from Vantiro_Etiquetas e join Vantiro v on v.Ordem = e.Ordem_Vantiro",
            "4|3|12.5000|1234.5000|318.0000");
        row("typed: unsupported construct",
            "select Cliente from Vantiro for xml path('')", "!The construct 'FOR XML' is not supported by the embedded engine.");
        row("typed: unsupported function", "select soundex(Cliente) from Vantiro",
            "!The construct 'SOUNDEX' is not supported by the embedded engine.");
        row("typed: FORMAT of a date", "select format(getdate(), 'dd/MM/yyyy')", "14/12/2026");
        row("typed: merge", "merge Vantiro as t using Vantiro_Etiquetas as s on t.Ordem = s.Ordem when matched then delete;",
            "!The construct 'MERGE' is not supported by the embedded engine.");
        row("typed: pivot", "select * from Vantiro_Etiquetas pivot (sum(Valor) for Etiqueta in ([12])) p",
            "!The construct 'PIVOT' is not supported by the embedded engine.");
        row("typed: a misspelt keyword", "selec * from Vantiro", "!Incorrect syntax near 'selec'.");
    }

    void statements()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        freshInstance();
        QVERIFY2(setupOutput_.find('!') == std::string::npos, setupOutput_.c_str());
        std::string got = runScript(*session_, replaceAll(script.toStdString(), "%DIR%", folder()));
        std::string want = replaceAll(expected.toStdString(), "%DIR%", folder());
        // an unnamed constraint's name ends in eight hexadecimal digits
        size_t hex = want.find("%HEX%");
        if (hex != std::string::npos && got.size() >= hex + 8) {
            bool allHex = true;
            for (size_t i = hex; i < hex + 8; ++i) allHex = allHex && std::isxdigit(static_cast<unsigned char>(got[i]));
            if (allHex) want.replace(hex, 5, got.substr(hex, 8));
        }
        QCOMPARE(QString::fromStdString(got), QString::fromStdString(want));
    }

    // A database file copied from elsewhere, its name in other letter case and without its log
    // file, is attached as the statement names it.
    void attachCopiedFileWithoutLog()
    {
        freshInstance();
        Session &s = *session_;
        QCOMPARE(runBatch(s, detachStatement("Base1")), std::string());
        QString copyFolder = dir_.path() + "/copia/";
        QVERIFY(QDir().mkpath(copyFolder));
        QVERIFY(QFile::copy(QString::fromStdString(folder() + "Base1.mdf"), copyFolder + "Loja.MDF"));
        // from the chosen file Loja.2019.MDF the console takes the base name Loja
        QCOMPARE(runBatch(s, attachStatement(copyFolder.toStdString(), "Loja")), std::string());
        QCOMPARE(runBatch(s, "select name from sys.databases where name = 'Loja'"), std::string("Loja"));
        QCOMPARE(runBatch(s, createTableStatement("Loja..Teste", "Teste") + "; select count(*) from Loja..Teste"),
                 std::string("0"));
        // the detached original attaches again beside it
        QCOMPARE(runBatch(s, attachStatement(folder(), "Base1")), std::string());
        QCOMPARE(runBatch(s, "select count(*) from Base1..sysobjects where name = 'Teste'"), std::string("0"));
    }

    // Detaching writes everything into the data file, so the file alone carries the database.
    void detachedFileCarriesItsRows()
    {
        freshInstance();
        Session &s = *session_;
        QCOMPARE(runBatch(s, "create table Base1..T (Ordem int identity(1,1) not null, N int); "
                             "insert into Base1..T (N) values (1), (2), (3)"),
                 std::string());
        QCOMPARE(runBatch(s, detachStatement("Base1")), std::string());
        QString copyFolder = dir_.path() + "/backup/";
        QVERIFY(QDir().mkpath(copyFolder));
        QVERIFY(QFile::copy(QString::fromStdString(folder() + "Base1.mdf"), copyFolder + "Base1.mdf"));
        QCOMPARE(runBatch(s, attachStatement(copyFolder.toStdString(), "Base1")), std::string());
        QCOMPARE(runBatch(s, "select count(*), sum(N) from Base1..T"), std::string("3|6"));
    }

    // A database detached, dropped or taken off line by one session is gone for the others too:
    // their statements fail instead of writing into a file no longer part of the instance.
    void otherSessionsLoseADetachedDatabase()
    {
        freshInstance();
        Session &console = *session_;
        Session app(instance_, "Base1");
        QCOMPARE(runBatch(app, "create table T (Ordem int identity(1,1) not null, N int); insert into T (N) values (1)"),
                 std::string());
        QCOMPARE(runBatch(app, "select count(*) from Base1..T"), std::string("1"));
        QCOMPARE(runBatch(console, detachStatement("Base1")), std::string());
        QCOMPARE(runBatch(app, "insert into Base1..T (N) values (2)"),
                 std::string("!Database 'Base1' does not exist. Make sure that the name is entered correctly."));
        QCOMPARE(runBatch(console, attachStatement(folder(), "Base1")), std::string());
        QCOMPARE(runBatch(app, "insert into Base1..T (N) values (3); select sum(N) from Base1..T"), std::string("4"));
        QCOMPARE(runBatch(console, "ALTER DATABASE Base1 SET OFFLINE"), std::string());
        QCOMPARE(runBatch(app, "select count(*) from Base1..T"),
                 std::string("!Database 'Base1' cannot be opened because it is offline."));
        QCOMPARE(runBatch(console, "ALTER DATABASE Base1 SET ONLINE; " + dropStatement("Base1")), std::string());
        QCOMPARE(runBatch(app, "select count(*) from Base1..T"),
                 std::string("!Database 'Base1' does not exist. Make sure that the name is entered correctly."));
    }

    // Both databases of a copy are reached from the console connection whatever its current one.
    void copyBatchFromAnyCurrentDatabase()
    {
        freshInstance();
        Session &s = *session_;
        QCOMPARE(runBatch(s, "create table Base1..T (Ordem int identity(1,1) not null constraint PK_T primary key, "
                             "Nome varchar(10), Valor money); create table QN_Principal..T (Ordem int identity(1,1) not null, "
                             "Nome varchar(10), Valor money); insert into QN_Principal..T (Nome, Valor) values ('A', 1), ('B', 2)"),
                 std::string());
        QCOMPARE(runBatch(s, "USE master"), std::string());
        QCOMPARE(runBatch(s, copyBatch("QN_Principal", "T", "Base1", "T")), std::string());
        QCOMPARE(runBatch(s, copyBatch("Base1", "T", "Base1", "T")), std::string());
        QCOMPARE(runBatch(s, "select Ordem, Nome, Valor from Base1..T order by Ordem"),
                 std::string("1|A|1.0000\n2|B|2.0000\n3|A|1.0000\n4|B|2.0000"));
        QCOMPARE(runBatch(s, "select count(*) from QN_Principal..T"), std::string("2"));
    }
};

QTEST_GUILESS_MAIN(ConsoleConformanceTest)
#include "test_conformance_console.moc"
