#include "data/tablemanager.h"

#include "data/query.h"

#include <initializer_list>

namespace vantiro::data {

namespace {

struct Column {
    const char *name;
    const char *type; // sent as written, default clause included
};

struct Index {
    const char *name;
    const char *columns;
};

struct Definition {
    const char *table;
    const char *stamp; // day first; raise it whenever the columns or indexes below change
    std::initializer_list<Column> columns;
    std::initializer_list<Index> indexes = {};
};

// Every application table starts with Ordem (made by CreateTable); the columns follow in order.
const Definition kParametrosGerais{
    "Vantiro_Parametros_Gerais",
    "15/10/2022 00:03:00",
    {{"UltimaEtiqueta", "Int Default 0"}, {"Ordem_Ticket_Comprovante", "Int"}},
};

const Definition kValoresEncomendas{
    "Vantiro_ValoresEncomendas",
    "11/10/2022 22:28:00",
    {{"Descricao", "Varchar(30)"}, {"Valor", "Money"}, {"Inativo", "bit Default 0"}},
};

const Definition kFormasPagamento{
    "Vantiro_FormasPagamento",
    "11/10/2022 19:50:00",
    {{"Descricao", "Varchar(30)"}, {"Inativo", "bit Default 0"}},
};

// The indexes keep the counter quick as deliveries pile up: the day listing (Data), the usage test
// of a payment method, and below the label test and search (Etiqueta), a delivery's packages and
// the usage test of a package type. Adding them raised these two stamps.
const Definition kEntregas{
    "Vantiro",
    "13/12/2026 00:00:00",
    {{"Data", "DateTime Default GetDate()"},
     {"Cliente", "Varchar(40)"},
     {"Fone", "Varchar(25)"},
     {"Ordem_FormaPagamento", "Int"},
     {"Data_Hora_Recebimento", "DateTime"}},
    {{"IX_Vantiro_Data", "Data"}, {"IX_Vantiro_Ordem_FormaPagamento", "Ordem_FormaPagamento"}},
};

const Definition kEtiquetas{
    "Vantiro_Etiquetas",
    "13/12/2026 00:00:00",
    {{"Ordem_Vantiro", "Int"}, {"Etiqueta", "Varchar(25)"}, {"Valor", "Money"}, {"Ordem_TipoEncomendas", "Int"}},
    {{"IX_Vantiro_Etiquetas_Etiqueta", "Etiqueta"},
     {"IX_Vantiro_Etiquetas_Ordem_Vantiro", "Ordem_Vantiro"},
     {"IX_Vantiro_Etiquetas_Ordem_TipoEncomendas", "Ordem_TipoEncomendas"}},
};

// The report tables are one definition, keyed on the name of the first of them.
const char kReportTablesKey[] = "rb_field";
const char kReportTablesStamp[] = "11/10/2022 19:50:00";

void apply(TSchemaBuilder &builder, const Definition &d)
{
    const QString table = QString::fromUtf8(d.table);
    const int code = builder.TableSatusCode(table, TSchemaBuilder::stamp(QString::fromUtf8(d.stamp)));
    if (code == 0)
        return;
    builder.CreateTable(table);
    for (const Column &c : d.columns)
        builder.CreateField(table, QString::fromUtf8(c.name), QString::fromUtf8(c.type));
    for (const Index &i : d.indexes)
        builder.CreateIndex(table, QString::fromUtf8(i.name), QString::fromUtf8(i.columns));
    builder.UpdateTable(code, table);
}

} // namespace

TTableManager::TTableManager(Connection &Connection) : _connection(Connection), _schemaBuilder(Connection)
{
    InitTabelaAtualizacoes();
}

void TTableManager::InitTabelaAtualizacoes()
{
    // The stamp table has no stamp of its own: it is checked on every run.
    const QString table = QStringLiteral("QN_Atualizacoes_Tabelas");
    _schemaBuilder.CreateTable(table);
    _schemaBuilder.CreateField(table, QStringLiteral("Tabela"), QStringLiteral("Varchar(50)"));
    _schemaBuilder.CreateField(table, QStringLiteral("Data_Hora"), QStringLiteral("DateTime"));
}

void TTableManager::CreateGeneralParametersTable()
{
    apply(_schemaBuilder, kParametrosGerais);
}

void TTableManager::CreateValoresEncomendas()
{
    apply(_schemaBuilder, kValoresEncomendas);
}

void TTableManager::CreateFormasPagamento()
{
    apply(_schemaBuilder, kFormasPagamento);
}

void TTableManager::CreateEntregas()
{
    apply(_schemaBuilder, kEntregas);
    apply(_schemaBuilder, kEtiquetas);
}

bool TTableManager::CreateReportBuildTable()
{
    const QString key = QString::fromUtf8(kReportTablesKey);
    const int code = _schemaBuilder.TableSatusCode(key, TSchemaBuilder::stamp(QString::fromUtf8(kReportTablesStamp)));
    if (code == 0)
        return false;
    // The stamp goes in first: a batch that fails (tables made by other means) is not tried again.
    _schemaBuilder.UpdateTable(code, key);
    Query q(&_connection);
    q.setSql(reportTablesBatch());
    q.execSql();
    return true;
}

QString TTableManager::reportTablesBatch()
{
    return QStringLiteral(
        "CREATE TABLE rb_field (table_name varchar(60) NOT NULL, field_name varchar(60) NOT NULL,"
        " field_alias varchar(60) NULL, datatype varchar(60) NULL, selectable char(1) NULL, searchable char(1) NULL,"
        " sortable char(1) NULL, autosearch char(1) NULL, mandatory char(1) NULL,"
        " CONSTRAINT PK_rb_field PRIMARY KEY (table_name, field_name));\n"
        "CREATE UNIQUE INDEX rb_table_field_name_idx ON rb_field (table_name, field_name);\n"
        "CREATE UNIQUE INDEX rb_table_field_alias_idx ON dbo.rb_field (table_name, field_alias);\n"
        "CREATE TABLE rb_folder (folder_id int IDENTITY(1,1) NOT NULL, folder_name varchar(60) NOT NULL,"
        " parent_id int NOT NULL, CONSTRAINT PK_rb_folder PRIMARY KEY (folder_name, parent_id));\n"
        "CREATE INDEX folder_idx ON rb_folder (folder_id);\n"
        "CREATE INDEX parent_idx ON rb_folder (parent_id);\n"
        "CREATE TABLE rb_item (item_id int IDENTITY(1,1) NOT NULL, folder_id int NOT NULL, id_online int NULL,"
        " item_name varchar(60) NOT NULL, item_size int NULL, item_type int NOT NULL, modified datetime NOT NULL,"
        " [deleted] datetime NULL, template image NULL, Seguranca varchar(50) NULL,"
        " CONSTRAINT PK_rb_item PRIMARY KEY (folder_id, item_name, item_type, modified));\n"
        "CREATE INDEX item_id_idx ON dbo.rb_item (item_id);\n"
        "CREATE INDEX folder_item_name_idx ON rb_item (folder_id, item_type, item_name);\n"
        "CREATE TABLE rb_join (table_name1 varchar(60) NOT NULL, table_name2 varchar(60) NOT NULL,"
        " join_type varchar(60) NULL, field_names1 varchar(255) NULL, operators varchar(60) NULL,"
        " field_names2 varchar(255) NULL, CONSTRAINT PK_rb_join PRIMARY KEY (table_name1, table_name2));\n"
        "CREATE UNIQUE INDEX rb_table1_table2_idx ON rb_join (table_name1, table_name2);\n"
        "CREATE TABLE rb_table (table_name varchar(60) NOT NULL, table_alias varchar(60) NOT NULL,"
        " CONSTRAINT PK_rb_table PRIMARY KEY (table_name));\n"
        "CREATE UNIQUE INDEX table_name_idx ON rb_table (table_name);\n");
}

} // namespace vantiro::data
