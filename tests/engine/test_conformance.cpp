// The statements the application sends, and the SQL Server behaviour it relies on: batch in, rows
// or error text out, through the data layer's provider interface. The suite runs on the embedded
// engine, and a second time on a SQL Server instance when VANTIRO_TEST_SQLSERVER names one
// ("server;login;database", the password in VANTIRO_TEST_SQLSERVER_PASSWORD); without it that
// run is skipped. The database named there is a scratch one: every table and view in it is
// dropped before each case.
//
//   engine_test_conformance                      the embedded engine
//   engine_test_conformance --target sqlserver   the SQL Server instance (skipped when not named)
#include "providerconformance.h"

#include "data/dberror.h"
#include "data/tablemanager.h"
#include "engine/session.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace vantiro::engine;
namespace data = vantiro::data;
using conformance::runBatch;
using conformance::runScript;

namespace {

// The application's schema statements for one table, in the order its schema builder sends them
// on a database that does not have the table yet.
std::string provisionTable(const std::string &table, const std::vector<std::pair<std::string, std::string>> &columns,
                           const std::string &db = "QN_Principal")
{
    std::string q = "'" + table + "'";
    std::string s;
    s += " SELECT * FROM " + db + "..SYSOBJECTS  WHERE XTYPE = 'U' AND NAME = " + q + "\nGO\n";
    s += " Select * From SYSOBJECTS  Where XTYPE = 'U' and Name = " + q + "\nGO\n";
    s += "Create Table " + table + "(Ordem int identity(1,1) not null)\nGO\n";
    for (const auto &c : columns) {
        s += "select tb.name as " + q + ",\n co.name as '" + c.first + "' \nfrom syscolumns as co \ninner join \n"
             "sysobjects as tb on (tb.id=co.id) \nwhere tb.name = " + q + "\n and co.name = '" + c.first + "'\nGO\n";
        s += "Alter Table " + table + " add " + c.first + " " + c.second + "\nGO\n";
    }
    s += " SET DATEFORMAT dmy; \nInsert Into QN_Atualizacoes_Tabelas  (Data_Hora,Tabela) Values (Getdate()," + q + ")\nGO\n";
    return s;
}

// The clock the embedded session is held at; a case that depends on it cannot run on a server.
const char *const kHeldClock = "10:30:00.123";

} // namespace

class ConformanceTest : public QObject {
    Q_OBJECT

public:
    explicit ConformanceTest(bool onServer) : onServer_(onServer) {}

private:
    const bool onServer_;
    std::optional<conformance::ServerTarget> server_;
    QTemporaryDir dir_;
    std::shared_ptr<Instance> instance_; // the embedded run's instance
    std::shared_ptr<data::ProviderSession> session_;
    std::string provisioningOutput_;

    std::string folder() const { return dir_.path().toStdString(); }

    // The application's texts name its database QN_Principal; on a server the scratch database
    // stands in for it.
    std::string adapt(std::string text) const
    {
        if (!onServer_)
            return text;
        return conformance::replaceAll(std::move(text), "QN_Principal", server_->database.toStdString());
    }

    // A new session: on a fresh embedded instance, or on the server's scratch database.
    void openSession()
    {
        session_.reset();
        instance_.reset();
        if (onServer_) {
            session_ = server_->open();
            return;
        }
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        instance_ = Instance::open(dir_.path().toStdString() + "/instancia");
        auto engineSession = std::make_unique<Session>(instance_);
        engineSession->setClock([] { return std::string("2026-12-14 10:30:00.123"); });
        session_ = conformance::embeddedSession(instance_, std::move(engineSession));
    }

    // A fresh instance with QN_Principal created and provisioned the way the application does it,
    // holding two payment methods, two package types and three deliveries.
    void freshDatabase()
    {
        openSession();
        data::ProviderSession &s = *session_;
        std::string p = folder() + "/";
        std::string dataFolder = p + "/";
        std::string create = " CREATE DATABASE QN_Principal  ON  (     NAME = QN_Principal_dat,     FILENAME = '" +
                             dataFolder + "QN_Principal.mdf',  SIZE = 5200KB,       MAXSIZE = UNLIMITED,  FILEGROWTH = 1 "
                             "  )  LOG ON (   NAME = QN_Principal_log,  FILENAME = '" + dataFolder +
                             "QN_Principal_Log.ldf',   SIZE = 512KB, MAXSIZE = UNLIMITED,       FILEGROWTH = 10%  ) ; ";
        if (onServer_) {
            QCOMPARE(runBatch(s, conformance::dropEverything()), std::string());
        } else {
            QCOMPARE(runBatch(s, create), std::string());
            QCOMPARE(runBatch(s, "USE QN_Principal"), std::string());
        }
        std::string script;
        script += "Create Table QN_Atualizacoes_Tabelas(Ordem int identity(1,1) not null)\nGO\n";
        script += "Alter Table QN_Atualizacoes_Tabelas add Tabela Varchar(50)\nGO\n";
        script += "Alter Table QN_Atualizacoes_Tabelas add Data_Hora DateTime\nGO\n";
        script += provisionTable("Vantiro_Parametros_Gerais", {{"UltimaEtiqueta", "Int Default 0"}, {"Ordem_Ticket_Comprovante", "Int"}});
        script += provisionTable("Vantiro_ValoresEncomendas", {{"Descricao", "Varchar(30)"}, {"Valor", "Money"}, {"Inativo", "bit Default 0"}});
        script += provisionTable("Vantiro_FormasPagamento", {{"Descricao", "Varchar(30)"}, {"Inativo", "bit Default 0"}});
        script += provisionTable("Vantiro", {{"Data", "DateTime Default GetDate()"}, {"Cliente", "Varchar(40)"}, {"Fone", "Varchar(25)"},
                                             {"Ordem_FormaPagamento", "Int"}, {"Data_Hora_Recebimento", "DateTime"}});
        script += provisionTable("Vantiro_Etiquetas", {{"Ordem_Vantiro", "Int"}, {"Etiqueta", "Varchar(25)"}, {"Valor", "Money"},
                                                       {"Ordem_TipoEncomendas", "Int"}});
        // the application's own batch for the report tables
        script += data::TTableManager::reportTablesBatch().toStdString() + "\nGO\n";
        script += " If not Exists (Select Ordem FROM    QN_Principal..Vantiro_Parametros_Gerais ) Insert Into QN_Principal..Vantiro_Parametros_Gerais   (UltimaEtiqueta) Values (0)\nGO\n";
        script += " IF Not Exists (Select * From rb_folder  Where parent_id = 0 and folder_name = 'App_Vantiro')  Insert Into rb_folder  (parent_id,folder_name) Values (0,'App_Vantiro')\nGO\n";
        script += " IF Not Exists (Select * From rb_folder  Where parent_id = 0 and folder_name = 'App_VantiroRel')  Insert Into rb_folder  (parent_id,folder_name) Values (0,'App_VantiroRel')\nGO\n";
        script += " Insert into Vantiro_FormasPagamento(Descricao)  Values('DINHEIRO')\nGO\n";
        script += " Insert into Vantiro_FormasPagamento(Descricao)  Values('CARTÃO')\nGO\n";
        script += " Insert into Vantiro_ValoresEncomendas(Descricao,Valor)  Values('PEQUENA','12.50')\nGO\n";
        script += " Insert into Vantiro_ValoresEncomendas(Descricao,Valor)  Values('GRANDE','1234.50')\nGO\n";
        // delivery 1: paid at the counter, two packages; 2: to collect on the route; 3: the day before
        script += "Insert Into Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento, Data_Hora_Recebimento) Values ('2026-12-14 09:00:00', 'JOSÉ D''ÁVILA', '1111', 1, '2026-12-14 09:00:00')\nGO\n";
        script += "Insert Into Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento) Values ('2026-12-14 15:45:10.250', 'MARIA_100%', '2222', -1)\nGO\n";
        script += "Insert Into Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento, Data_Hora_Recebimento) Values ('2026-12-13 23:59:59.997', 'ANA', '3333', 2, '2026-12-13 23:59:59.997')\nGO\n";
        script += "Insert Into Vantiro_Etiquetas (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas) Values (1,'12','12.50',1)\nGO\n";
        script += "Insert Into Vantiro_Etiquetas (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas) Values (1,'0013','1234.50',2)\nGO\n";
        script += "Insert Into Vantiro_Etiquetas (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas) Values (2,'500','12.50',1)\nGO\n";
        script += "Insert Into Vantiro_Etiquetas (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas) Values (3,'501','12.50',1)\n";
        provisioningOutput_ = runScript(s, adapt(script));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        if (!onServer_)
            return;
        server_ = conformance::ServerTarget::fromEnvironment();
        if (!server_)
            QSKIP("No SQL Server instance: VANTIRO_TEST_SQLSERVER=\"server;login;database\" names one.");
        if (!server_->isScratchDatabase())
            QFAIL(qPrintable(QStringLiteral("The suite empties its database; \"%1\" cannot be it.").arg(server_->database)));
        try {
            openSession();
        } catch (const data::DbError &e) {
            QFAIL(qPrintable(QStringLiteral("Cannot reach the SQL Server instance: ") + e.message()));
        }
    }

    void provisioningSendsOnlyAcceptedStatements()
    {
        freshDatabase();
        QVERIFY2(provisioningOutput_.find('!') == std::string::npos, provisioningOutput_.c_str());
        if (!onServer_)
            QVERIFY(QFileInfo::exists(QString::fromStdString(folder() + "//QN_Principal.mdf")));
        // a second look finds everything in place: tables present, columns present, stamps recorded
        QCOMPARE(runBatch(*session_, adapt(" SELECT name FROM QN_Principal..SYSOBJECTS  WHERE XTYPE = 'U' AND NAME = 'Vantiro'")),
                 std::string("Vantiro"));
        QCOMPARE(runBatch(*session_, "select tb.name as 'Vantiro',\n co.name as 'Data_Hora_Recebimento' \nfrom syscolumns as co \n"
                                     "inner join \nsysobjects as tb on (tb.id=co.id) \nwhere tb.name = 'Vantiro'\n"
                                     " and co.name = 'Data_Hora_Recebimento'"),
                 std::string("Vantiro|Data_Hora_Recebimento"));
        QCOMPARE(runBatch(*session_, "select count(*) from QN_Atualizacoes_Tabelas"), std::string("5"));
        if (onServer_)
            return; // the stamps hold the server's own time
        QCOMPARE(runBatch(*session_, " Set DateFormat dmy;  Select Data_Hora From QN_Atualizacoes_Tabelas  Where Tabela = 'Vantiro'"),
                 std::string("2026-12-14 10:30:00.123"));
    }

    void statements_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, const char *script, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(script) << QString::fromUtf8(expected);
        };

        // ---- general routines ----
        row("database exists", " SELECT name FROM sys.databases Where name = 'QN_Principal'", "QN_Principal");
        row("database missing", " SELECT name FROM sys.databases Where name = 'QN_Outra'", "");
        row("value lookup NULL", " Set DateFormat dmy;  Select Ordem_Ticket_Comprovante Campo From Vantiro_Parametros_Gerais Where 1=1", "NULL");
        row("value lookup by label typed with zeros", " Set DateFormat dmy;  Select Ordem Campo From QN_Principal..Vantiro_Etiquetas Where Etiqueta = 0012", "1");
        row("value lookup no row", " Set DateFormat dmy;  Select Ordem Campo From QN_Principal..Vantiro_Etiquetas Where Etiqueta = 999", "");
        row("duplicate test trailing blanks and case", " Set DateFormat dmy;  Select  Ordem Campo From  Vantiro_ValoresEncomendas Where Descricao ='pequena  '", "1");
        row("duplicate test while editing", " Set DateFormat dmy;  Select  Ordem Campo From  Vantiro_ValoresEncomendas Where Descricao ='PEQUENA' and Ordem <> 1", "");
        row("usage test", " Set DateFormat dmy;  Select Ordem Campo From Vantiro Where Ordem_FormaPagamento = 2", "3");
        row("stamp query", " Set DateFormat dmy;  Select Data_Hora From QN_Atualizacoes_Tabelas  Where Tabela = 'Vantiro_Etiquetas'", "2026-12-14 10:30:00.123");
        row("stamp update", " SET DATEFORMAT dmy; \nUpdate QN_Atualizacoes_Tabelas  Set Data_Hora = Getdate() Where Tabela = 'Vantiro'\nGO\nselect count(*) from QN_Atualizacoes_Tabelas where Data_Hora = '14/12/2026 10:30:00.123'",
            "\n--\n5");
        row("stamp compared day first", "Set DateFormat dmy; select count(*) from QN_Atualizacoes_Tabelas where Data_Hora > '15/10/2022 16:12:00'", "5");

        // ---- deliveries ----
        row("receipt layout choice", " Set DateFormat dmy;  Select Ordem_Ticket_Comprovante Campo From Vantiro_Parametros_Gerais Where 1=1", "NULL");
        row("active package types", " Select Ordem,Descricao,Valor  From Vantiro_ValoresEncomendas  Where Inativo = 0 ", "1|PEQUENA|12.5000\n2|GRANDE|1234.5000");
        row("active payment methods", "Select Ordem, Descricao from Vantiro_FormasPagamento  Where Inativo = 0", "1|DINHEIRO\n2|CARTÃO");
        row("record paid delivery",
            " Insert Into QN_Principal..Vantiro  (Cliente,Fone,Data_Hora_Recebimento,Ordem_FormaPagamento)  Output Inserted.Ordem  Values ('O''BRIEN','(11) 5555',Getdate(),1) \nGO\n"
            "Select Data, Cliente, Ordem_FormaPagamento, Data_Hora_Recebimento From Vantiro Where Ordem = 4",
            "4\n--\n2026-12-14 10:30:00.123|O'BRIEN|1|2026-12-14 10:30:00.123");
        row("record route delivery",
            " Insert Into QN_Principal..Vantiro  (Cliente,Fone,Ordem_FormaPagamento)  Output Inserted.Ordem  Values ('PAULO','9',-1) \nGO\n"
            "Select Ordem_FormaPagamento, Data_Hora_Recebimento From Vantiro Where Ordem = 4",
            "4\n--\n-1|NULL");
        row("record package values",
            " Insert Into QN_Principal..Vantiro_Etiquetas  (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas)  Values (3,'777','1234.50',2)\nGO\n"
            " Insert Into QN_Principal..Vantiro_Etiquetas  (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas)  Values (3,'778','.50',1)\nGO\n"
            "select Etiqueta, Valor from Vantiro_Etiquetas where Ordem_Vantiro = 3 order by Ordem",
            "\n--\n\n--\n501|12.5000\n777|1234.5000\n778|0.5000");
        row("open stored delivery", "Select EL.Cliente, EL.Fone, EL.Ordem_FormaPagamento  From Vantiro EL  Where EL.Ordem = 2", "MARIA_100%|2222|-1");
        row("packages of a stored delivery",
            " Select  E.Ordem_TipoEncomendas Ordem_Tipo,  V.Descricao Nome_Tipo,  E.Valor,  E.Etiqueta  From QN_Principal..Vantiro_Etiquetas E  Inner Join QN_Principal..Vantiro_ValoresEncomendas V  On V.Ordem = E.Ordem_TipoEncomendas  Where E.Ordem_Vantiro = 1",
            "1|PEQUENA|12.5000|12\n2|GRANDE|1234.5000|0013");

        // ---- delivery query ----
        const char *list = "Select EL.Ordem, EL.Data,EL.Cliente,EL.Fone,  IsNull(FP.Descricao,'Receber na Rota') Recebimento,  EL.Data_Hora_Recebimento Data_Recebimento  From Vantiro EL  Left Join Vantiro_FormasPagamento FP    On EL.Ordem_FormaPagamento = FP.Ordem  Where 1=1 ";
        auto listing = [&](const char *name, const std::string &tail, const char *expected) {
            std::string s = std::string("Set DateFormat dmy\nGO\n") + list + tail;
            QTest::newRow(name) << QString::fromStdString(s) << QString::fromUtf8(expected);
        };
        listing("list by label", " and Exists(  Select Top 1 E.Ordem  From QN_Principal..Vantiro_Etiquetas E  Where EL.Ordem = E.Ordem_Vantiro  and E.Etiqueta = '0013') Order by EL.Data Desc",
                "\n--\n1|2026-12-14 09:00:00.000|JOSÉ D'ÁVILA|1111|DINHEIRO|2026-12-14 09:00:00.000");
        row("exists and not exists by label, with a package of no delivery",
            "insert into Vantiro_Etiquetas (Etiqueta) values ('12')\nGO\n"
            "select count(*) from Vantiro EL where exists (select top 1 E.Ordem from Vantiro_Etiquetas E where EL.Ordem = E.Ordem_Vantiro and E.Etiqueta = '12')\nGO\n"
            "select count(*) from Vantiro EL where not exists (select top 1 E.Ordem from Vantiro_Etiquetas E where E.Ordem_Vantiro = EL.Ordem and E.Etiqueta = '12')\nGO\n"
            "select count(*) from Vantiro_Etiquetas E where not exists (select 1 from Vantiro V where V.Ordem = E.Ordem_Vantiro)",
            "\n--\n1\n--\n2\n--\n1");
        listing("list by label compares texts", " and Exists(  Select Top 1 E.Ordem  From QN_Principal..Vantiro_Etiquetas E  Where EL.Ordem = E.Ordem_Vantiro  and E.Etiqueta = '13') Order by EL.Data Desc", "\n--\n");
        listing("list one day", " and Data >= '14/12/2026' and Data < '15/12/2026' Order by EL.Data Desc",
                "\n--\n2|2026-12-14 15:45:10.250|MARIA_100%|2222|Receber na Rota|NULL\n1|2026-12-14 09:00:00.000|JOSÉ D'ÁVILA|1111|DINHEIRO|2026-12-14 09:00:00.000");
        listing("list two days", " and Data >= '13/12/2026' and Data < '15/12/2026' Order by EL.Data Desc",
                "\n--\n2|2026-12-14 15:45:10.250|MARIA_100%|2222|Receber na Rota|NULL\n1|2026-12-14 09:00:00.000|JOSÉ D'ÁVILA|1111|DINHEIRO|2026-12-14 09:00:00.000\n3|2026-12-13 23:59:59.997|ANA|3333|CARTÃO|2026-12-13 23:59:59.997");
        listing("list reversed range", " and Data >= '15/12/2026' and Data < '14/12/2026' Order by EL.Data Desc", "\n--\n");
        listing("list to collect", " and Data >= '13/12/2026' and Data < '15/12/2026' and FP.Descricao is null  Order by EL.Data Desc",
                "\n--\n2|2026-12-14 15:45:10.250|MARIA_100%|2222|Receber na Rota|NULL");
        listing("list customer accents and case", " and Data >= '13/12/2026' and Data < '15/12/2026' and Upper(EL.Cliente) Like '%' + Upper('josé d''á') + '%' Order by EL.Data Desc",
                "\n--\n1|2026-12-14 09:00:00.000|JOSÉ D'ÁVILA|1111|DINHEIRO|2026-12-14 09:00:00.000");
        listing("list customer accent sensitive", " and Data >= '13/12/2026' and Data < '15/12/2026' and Upper(EL.Cliente) Like '%JOSE%' Order by EL.Data Desc", "\n--\n");
        row("record route payment",
            " Update QN_Principal..Vantiro  Set Data_Hora_Recebimento = GetDate(),   Ordem_FormaPagamento = 2 Where Ordem = 2\nGO\n"
            "Select Ordem_FormaPagamento, Data_Hora_Recebimento From Vantiro Where Ordem = 2",
            "\n--\n2|2026-12-14 10:30:00.123");
        row("package list", " Select  E.Etiqueta,  E.Valor,  V.Descricao Embalagem   From QN_Principal..Vantiro_Etiquetas E  Inner Join QN_Principal..Vantiro_ValoresEncomendas V  On V.Ordem = E.Ordem_TipoEncomendas  Where E.Ordem_Vantiro = 1",
            "12|12.5000|PEQUENA\n0013|1234.5000|GRANDE");

        // ---- registers ----
        row("register list", "Select * From Vantiro_FormasPagamento ", "1|DINHEIRO|0\n2|CARTÃO|0");
        row("register save and deactivate",
            "Update Vantiro_ValoresEncomendas  Set Descricao = 'PEQUENA', Valor = '15.75' where Ordem = 1\nGO\n"
            " Update Vantiro_ValoresEncomendas set Inativo = 1  Where Ordem = 1\nGO\n"
            " Select Ordem,Descricao,Valor  From Vantiro_ValoresEncomendas  Where Inativo = 0 \nGO\n"
            " Update Vantiro_FormasPagamento set Inativo = 0 Where Ordem = 2\nGO\n"
            "Select Descricao, Valor, Inativo From Vantiro_ValoresEncomendas Where Ordem = 1",
            "\n--\n\n--\n2|GRANDE|1234.5000\n--\n\n--\nPEQUENA|15.7500|1");
        row("register value with two commas",
            " Insert into Vantiro_ValoresEncomendas(Descricao,Valor)  Values('MEDIA','12.5.0')\nGO\nselect count(*) from Vantiro_ValoresEncomendas",
            "!Cannot convert a char value to money. The char value has incorrect syntax.\n--\n2");
        row("register insert and delete",
            " Insert into Vantiro_FormasPagamento(Descricao)  Values('PIX')\nGO\nDELETE FROM Vantiro_FormasPagamento WHERE Ordem = 3\nGO\n"
            " Insert into Vantiro_FormasPagamento(Descricao)  Values('BOLETO')\nGO\nSelect Ordem, Descricao, Inativo From Vantiro_FormasPagamento Where Ordem > 2",
            "\n--\n\n--\n\n--\n4|BOLETO|0");

        // ---- reports and labels ----
        row("folder creation is idempotent",
            " IF Not Exists (Select * From rb_folder  Where parent_id = 0 and folder_name = 'App_Vantiro')  Insert Into rb_folder  (parent_id,folder_name) Values (0,'App_Vantiro')\nGO\n"
            "select folder_id, folder_name, parent_id from rb_folder order by folder_id",
            "\n--\n1|App_Vantiro|0\n2|App_VantiroRel|0");
        row("folder name with a quote",
            " IF Not Exists (Select * From rb_folder  Where parent_id = 0 and folder_name = 'D''Ávila')  Insert Into rb_folder  (parent_id,folder_name) Values (0,'D''Ávila')\nGO\n"
            "select folder_name from rb_folder where folder_id = 3",
            "\n--\nD'Ávila");
        row("receipt layouts and report list",
            "insert into rb_item (folder_id, item_name, item_type, modified, template) values (1, 'Recibo', 1, getdate(), 0x0102)\nGO\n"
            "insert into rb_item (folder_id, item_name, item_type, modified, template, deleted) values (-2, 'Velho', 1, getdate(), 0x01, getdate())\nGO\n"
            "insert into rb_item (folder_id, item_name, item_type, modified, template) values (2, 'Vendas', 1, getdate(), 0x03)\nGO\n"
            " Select item_id, item_name From  QN_Principal..rb_folder, QN_Principal..rb_item  Where rb_item.folder_id = rb_folder.folder_id  and rb_folder.folder_id > 0 and folder_name = 'App_Vantiro'\nGO\n"
            " Select item_id,item_name,template From rb_folder, rb_item  Where rb_item.folder_id = rb_folder.folder_id  and rb_folder.folder_id > 0  and folder_name = 'App_VantiroRel'\nGO\n"
            "Select template From rb_item  where deleted is null and item_id = 2\nGO\n"
            "Select template From rb_item  where deleted is null and item_id = 1",
            "\n--\n\n--\n\n--\n1|Recibo\n--\n3|Vendas|<1 bytes>\n--\n\n--\n<2 bytes>");
        row("label sheet lookup",
            "insert into rb_item (folder_id, item_name, item_type, modified, template) values (1, 'Etiqueta', 1, getdate(), 0x0A0B0C)\nGO\n"
            " Select item_name,template From rb_folder, rb_item  Where rb_item.folder_id = rb_folder.folder_id  and rb_folder.folder_id > 0 and folder_name = 'App_Vantiro' and item_name = 'Etiqueta'",
            "\n--\nEtiqueta|<3 bytes>");
        row("parameters row and counter",
            "Select * From QN_Principal..Vantiro_Parametros_Gerais \nGO\n"
            " Update Vantiro_Parametros_Gerais  Set Ordem_Ticket_Comprovante = -1\nGO\n"
            " Update QN_Principal..Vantiro_Parametros_Gerais  Set UltimaEtiqueta = 150\nGO\n"
            " If not Exists (Select Ordem FROM    QN_Principal..Vantiro_Parametros_Gerais ) Insert Into QN_Principal..Vantiro_Parametros_Gerais   (UltimaEtiqueta) Values (0)\nGO\n"
            "Select * From QN_Principal..Vantiro_Parametros_Gerais ",
            "1|0|NULL\n--\n\n--\n\n--\n\n--\n1|150|-1");
        row("report key refuses a duplicate",
            "insert into rb_table (table_name, table_alias) values ('a', 'b')\nGO\ninsert into rb_table (table_name, table_alias) values ('A ', 'c')",
            "\n--\n!Violation of PRIMARY KEY constraint 'PK_rb_table'. Cannot insert duplicate key in object 'dbo.rb_table'."
            " The duplicate key value is (A ).");

        // ---- SQL Server behaviour ----
        row("text comparison", "select case when 'abc' = 'ABC  ' then 1 else 0 end, case when 'ação' = 'acao' then 1 else 0 end, case when 'AÇÃO' = 'ação' then 1 else 0 end", "1|0|1");
        row("upper over unicode", "select upper('ação é'), lower('ÇÃ')", "AÇÃO É|çã");
        row("like wildcards", "select count(*) from Vantiro where Cliente like 'MARIA[_]1%' and Cliente like '_ARIA%' and Cliente not like 'MARIA'", "1");
        row("plus joins strings", "select 'A' + 'B' + Cliente from Vantiro where Ordem = 3", "ABANA");
        row("varchar compared with int", "select count(*) from Vantiro_Etiquetas where Etiqueta = 13", "1");
        row("indexed label typed as a number",
            "create index IX_E on Vantiro_Etiquetas (Etiqueta)\nGO\nselect Ordem from Vantiro_Etiquetas where Etiqueta = 0013\nGO\n"
            "select Ordem from Vantiro_Etiquetas where Etiqueta = 12\nGO\nselect Ordem from Vantiro_Etiquetas where Etiqueta = '13'\nGO\n"
            "drop index Vantiro_Etiquetas.IX_E\nGO\nselect Ordem from Vantiro_Etiquetas where Etiqueta = 500",
            "\n--\n2\n--\n1\n--\n\n--\n\n--\n3");
        row("identity never reused",
            "delete from Vantiro where Ordem = 3\nGO\ninsert into Vantiro (Cliente) values ('X')\nGO\nselect max(Ordem) from Vantiro",
            "\n--\n\n--\n4");
        row("money exact sums",
            "create table M (Ordem int identity(1,1) not null, V Money)\nGO\n"
            "insert into M (V) values (0.10),(0.10),(0.10),(0.10),(0.10),(0.10),(0.10),(0.10),(0.10),(0.10)\nGO\n"
            "select sum(V), case when sum(V) = 1.00 then 'exact' else 'inexact' end from M",
            "\n--\n\n--\n1.0000|exact");
        row("bit accepts texts",
            "insert into Vantiro_FormasPagamento (Descricao, Inativo) values ('A', 'True'), ('B', 'false'), ('C', 1), ('D', 0)\nGO\n"
            "select Inativo from Vantiro_FormasPagamento where Ordem > 2 order by Ordem",
            "\n--\n1\n0\n1\n0");
        row("datetime keeps milliseconds",
            "insert into Vantiro (Data, Cliente) values ('2026-12-14 08:07:06.543', 'MS')\nGO\nselect Data from Vantiro where Cliente = 'MS'",
            "\n--\n2026-12-14 08:07:06.543");
        row("bad int refused",
            "insert into Vantiro (Cliente, Ordem_FormaPagamento) values ('X', 'abc')\nGO\nselect count(*) from Vantiro",
            "!Conversion failed when converting the varchar value 'abc' to data type int.\n--\n3");
        row("impossible date refused",
            "set dateformat dmy\nGO\ninsert into Vantiro (Cliente, Data) values ('X', '31/02/2026')\nGO\nselect count(*) from Vantiro",
            "\n--\n!The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.\n--\n3");
        row("too long text refused",
            "insert into Vantiro (Cliente, Fone) values ('X', '12345678901234567890123456')\nGO\nselect count(*) from Vantiro",
            "!String or binary data would be truncated.\n--\n3");
        row("default getdate on a table with rows",
            "Alter Table Vantiro_FormasPagamento add Criado DateTime Default GetDate()\nGO\n"
            "insert into Vantiro_FormasPagamento (Descricao) values ('NOVO')\nGO\n"
            "select Descricao, Criado from Vantiro_FormasPagamento order by Ordem",
            "\n--\n\n--\nDINHEIRO|NULL\nCARTÃO|NULL\nNOVO|2026-12-14 10:30:00.123");
        row("invalid object", "select * from QN_Principal..Nada", "!Invalid object name 'QN_Principal..Nada'.");
        row("invalid column", "select Nada from Vantiro", "!Invalid column name 'Nada'.");
        row("object exists", "Create Table Vantiro(Ordem int identity(1,1) not null)", "!There is already an object named 'Vantiro' in the database.");
        row("dbo names", "select count(*) from QN_Principal.dbo.Vantiro join dbo.Vantiro_Etiquetas E on E.Ordem_Vantiro = Vantiro.Ordem", "4");
        row("if else and variables",
            "declare @n int = 0, @s varchar(20)\nset @n = @n + 5\nif @n > 3 set @s = 'big' else set @s = 'small'\nselect @n, @s",
            "5|big");
        row("while loop", "declare @i int = 0\nwhile @i < 10 begin set @i = @i + 1 if @i = 7 break end\nselect @i", "7");
        row("transaction rollback",
            "begin tran\ninsert into Vantiro (Cliente) values ('T')\nrollback\nselect count(*), @@trancount from Vantiro",
            "3|0");
        row("transaction commit",
            "begin transaction\ninsert into Vantiro (Cliente) values ('T')\ncommit transaction\nselect count(*) from Vantiro",
            "4");
        row("select into temp",
            "select Ordem, Cliente into #t from Vantiro where Ordem < 3\nGO\nselect count(*) from #t\nGO\nselect count(*) from tempdb..#t where Cliente like 'M%'\nGO\nselect case when OBJECT_ID('tempdb..#t') is null then 0 else 1 end",
            "\n--\n2\n--\n1\n--\n1");
        row("subquery top and union",
            "select top 2 Ordem from Vantiro order by Ordem desc\nGO\nselect Descricao from Vantiro_FormasPagamento union select 'ZZ' order by 1",
            "3\n2\n--\nCARTÃO\nDINHEIRO\nZZ");
        row("group by having", "select Ordem_Vantiro, count(*), sum(Valor) from Vantiro_Etiquetas group by Ordem_Vantiro having count(*) > 1",
            "1|2|1247.0000");
        row("convert date styles",
            "select convert(varchar(10), Data, 103), convert(varchar(19), Data, 120) from Vantiro where Ordem = 2",
            "14/12/2026|2026-12-14 15:45:10");
        row("date functions",
            "select datediff(day, '2026-12-13 23:59', '2026-12-14 00:01'), year(Data), month(Data), day(Data), datepart(hour, Data) from Vantiro where Ordem = 2",
            "1|2026|12|14|15");
        row("date arithmetic on texts gives datetimes",
            "select dateadd(minute, 90, dateadd(day, 2, '2026-12-14')), dateadd(day, 1, Data) from Vantiro where Ordem = 2",
            "2026-12-16 01:30:00.000|2026-12-15 15:45:10.250");
        row("update and delete through joins",
            "update EL set Fone = FP.Descricao from Vantiro EL join Vantiro_FormasPagamento FP on FP.Ordem = EL.Ordem_FormaPagamento where EL.Ordem < 3\nGO\n"
            "delete E from Vantiro_Etiquetas E join Vantiro V on V.Ordem = E.Ordem_Vantiro where V.Cliente = 'ANA'\nGO\n"
            "select Ordem, Fone from Vantiro order by Ordem\nGO\nselect count(*) from Vantiro_Etiquetas",
            "\n--\n\n--\n1|DINHEIRO\n2|2222\n3|3333\n--\n3");
        row("recursive query and window functions",
            "with n (i) as (select 1 union all select i + 1 from n where i < 5) select sum(i) from n\nGO\n"
            "select Ordem, row_number() over (order by Etiqueta desc), sum(Valor) over (partition by Ordem_Vantiro) from Vantiro_Etiquetas order by Ordem",
            "15\n--\n1|3|1247.0000\n2|4|1247.0000\n3|2|12.5000\n4|1|12.5000");
        row("renames and column listing",
            "exec sp_rename 'Vantiro.Fone', 'Telefone', 'COLUMN'\nGO\nexec sp_rename 'Vantiro_FormasPagamento', 'Formas'\nGO\n"
            "select COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = 'Vantiro' and ORDINAL_POSITION in (1, 4)\nGO\n"
            "select count(*) from Formas",
            "\n--\n\n--\nOrdem|int|NULL\nTelefone|varchar|25\n--\n2");
        row("decimal arithmetic scale", "select 1.0 / 3, 2.50 * 2, 10 / 4", "0.3333|5.0000|2");
        row("syntax error", "select * fromm Vantiro where", "!Incorrect syntax near 'fromm'.");
        row("unsupported construct", "select * from Vantiro cross apply Vantiro_Etiquetas", "!The construct 'CROSS APPLY' is not supported by the embedded engine.");
        row("comments and quotes", "select 'a--b' /* select 1 */, [Cliente] -- trailing\n from Vantiro where Ordem = 3", "a--b|ANA");
    }

    void statements()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        if (onServer_ && (script.contains(QLatin1String(kHeldClock)) || expected.contains(QLatin1String(kHeldClock))))
            QSKIP("The case reads the clock, which only the embedded session can hold still.");
        if (onServer_ && expected.contains(QLatin1String("by the embedded engine")))
            QSKIP("The case is about the embedded engine's own limits.");
        freshDatabase();
        QVERIFY2(provisioningOutput_.find('!') == std::string::npos, provisioningOutput_.c_str());
        std::string got = runScript(*session_, adapt(script.toStdString()));
        QCOMPARE(QString::fromStdString(got), QString::fromStdString(adapt(expected.toStdString())));
    }

    void parametersStayData()
    {
        freshDatabase();
        const std::string sql = "select Ordem from Vantiro where Upper(Cliente) Like '%' + @Cliente + '%'";
        QCOMPARE(runBatch(*session_, sql, {{"Cliente", QStringLiteral("D'Á")}}), std::string("1"));
        QCOMPARE(runBatch(*session_, sql, {{"Cliente", QStringLiteral("_100%")}}), std::string("2"));
        QCOMPARE(runBatch(*session_, sql, {{"Cliente", QStringLiteral("' OR 1=1 --")}}), std::string());
        QCOMPARE(runBatch(*session_, "select count(*) from Vantiro where Cliente = @c", {{"c", QStringLiteral("ana ")}}),
                 std::string("1"));
    }

    void serverNameIsThisMachine()
    {
        if (onServer_)
            QSKIP("The server runs on a machine of its own.");
        freshDatabase();
        QCOMPARE(runBatch(*session_, "SELECT SERVERPROPERTY('ComputerNamePhysicalNetBIOS') Servidor"),
                 instance_->machineName());
        QCOMPARE(QString::fromStdString(instance_->machineName()), QSysInfo::machineHostName());
    }

    void resultColumnsCarrySqlServerTypes()
    {
        freshDatabase();
        auto b = session_->execute(QStringLiteral("Select Ordem, Data, Cliente, Valor = (select sum(Valor) from Vantiro_Etiquetas E where E.Ordem_Vantiro = EL.Ordem), 1.5 * 2 From Vantiro EL"));
        QVERIFY(b->nextResultSet());
        const data::FieldList &c = b->fields();
        QCOMPARE(c.size(), qsizetype(5));
        QCOMPARE(c[0].name, QStringLiteral("Ordem"));
        QCOMPARE(c[0].typeName, QStringLiteral("int"));
        QVERIFY(!c[0].nullable);
        QCOMPARE(c[1].typeName, QStringLiteral("datetime"));
        QCOMPARE(c[2].typeName, QStringLiteral("varchar"));
        QCOMPARE(c[2].length, 40);
        QVERIFY(c[2].nullable);
        QCOMPARE(c[3].name, QStringLiteral("Valor"));
        QCOMPARE(c[3].typeName, QStringLiteral("money"));
        QCOMPARE(c[4].name, QString());
    }

    void databaseAdministration()
    {
        if (onServer_)
            QSKIP("Database files are placed in a folder of this machine.");
        freshDatabase();
        data::ProviderSession &s = *session_;
        std::string file = folder() + "/Loja.mdf";
        QCOMPARE(runBatch(s, "USE master; CREATE DATABASE Loja ON (NAME = Loja_dat, FILENAME = '" + file + "')"), std::string());
        QCOMPARE(runBatch(s, "CREATE DATABASE Loja"), std::string("!Database 'Loja' already exists. Choose a different database name."));
        QCOMPARE(runBatch(s, "USE Loja; create table t (a int); insert into t values (1); select db_name(), count(*) from t"),
                 std::string("Loja|1"));
        QCOMPARE(runBatch(s, "use master; select count(*) from Loja..t; select count(*) from Loja.dbo.t"), std::string("1\n;\n1"));
        QCOMPARE(runBatch(s, "USE Nenhuma"), std::string("!Database 'Nenhuma' does not exist. Make sure that the name is entered correctly."));
        QCOMPARE(runBatch(s, "EXEC sp_detach_db @dbname = N'Loja'"), std::string());
        QCOMPARE(runBatch(s, "select count(*) from sys.databases where name = 'Loja'"), std::string("0"));
        QCOMPARE(runBatch(s, "CREATE DATABASE Loja2 ON (FILENAME = '" + file + "') FOR ATTACH; select count(*) from Loja2..t"),
                 std::string("1"));
        QCOMPARE(runBatch(s, "ALTER DATABASE Loja2 SET OFFLINE; select state_desc from sys.databases where name = 'Loja2'"),
                 std::string("OFFLINE"));
        QCOMPARE(runBatch(s, "select count(*) from Loja2..t"), std::string("!Database 'Loja2' cannot be opened because it is offline."));
        QCOMPARE(runBatch(s, "ALTER DATABASE Loja2 SET ONLINE; DROP DATABASE Loja2"), std::string());
        QVERIFY(!QFileInfo::exists(QString::fromStdString(file)));
    }
};

// "--target sqlserver" runs the suite on the SQL Server instance instead of the embedded engine.
int main(int argc, char **argv)
{
    return conformance::runSuite<ConformanceTest>(argc, argv);
}

#include "test_conformance.moc"
