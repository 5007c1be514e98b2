#include "data/schemabuilder.h"

#include "data/query.h"
#include "data/sqltext.h"

#include <QStringList>

#include <exception>

namespace vantiro::data {

QDateTime TSchemaBuilder::stamp(const QString &text)
{
    return QDateTime::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

bool TSchemaBuilder::VerifyCreatedTable(const QString &PTableName, const QDateTime &PDateTime)
{
    Q_UNUSED(PDateTime);
    try {
        Query q(&FConnection);
        q.setSql(QStringLiteral(" SELECT * FROM ") + FConnection.currentDatabase() + QStringLiteral("..SYSOBJECTS ") +
                 QStringLiteral(" WHERE XTYPE = 'U' AND ID = OBJECT_ID(") + quotedLiteral(PTableName) + QLatin1Char(')'));
        q.open();
        return !q.isEof();
    } catch (const std::exception &) {
        return false; // whatever went wrong, the table counts as absent and will be created
    }
}

int TSchemaBuilder::TableSatusCode(const QString &PTableName, const QDateTime &PDateTime)
{
    if (!VerifyCreatedTable(PTableName, PDateTime))
        return 2;

    Query q(&FConnection);
    q.setSql(QStringLiteral(" Set DateFormat dmy;  Select Data_Hora From QN_Atualizacoes_Tabelas  Where Tabela = ") +
             quotedLiteral(PTableName));
    q.open();
    if (q.isEof())
        return 2;
    const QDateTime applied = q.value(QStringLiteral("Data_Hora")).toDateTime();
    if (!applied.isValid()) // a row without a time was never applied
        return 1;
    return PDateTime > applied ? 1 : 0;
}

void TSchemaBuilder::CreateTable(const QString &PTableName)
{
    bool exists = false;
    try {
        Query q(&FConnection);
        q.setSql(QStringLiteral(" Select * From SYSOBJECTS  Where XTYPE = 'U' and ID = OBJECT_ID(") + quotedLiteral(PTableName) +
                 QLatin1Char(')'));
        q.open();
        exists = !q.isEof();
    } catch (const std::exception &) {
        exists = false; // the creation below then reports what is wrong
    }
    if (exists)
        return;

    Query create(&FConnection);
    create.setSql(QStringLiteral("Create Table ") + PTableName + QStringLiteral("(Ordem int identity(1,1) not null)"));
    create.execSql();
}

// The table is found by its object id, as the statements that follow name it: a table of the same
// name in another schema is not this one.
void TSchemaBuilder::CreateField(const QString &PTableName, const QString &PField, const QString &PFieldType)
{
    const QString table = quotedLiteral(PTableName);
    const QStringList lookUp = {
        QStringLiteral("select tb.name as ") + table + QStringLiteral(","),
        QStringLiteral(" co.name as '") + PField + QStringLiteral("' "),
        QStringLiteral("from syscolumns as co "),
        QStringLiteral("inner join "),
        QStringLiteral("sysobjects as tb on (tb.id=co.id) "),
        QStringLiteral("where tb.id = OBJECT_ID(") + table + QLatin1Char(')'),
        QStringLiteral(" and co.name = ") + quotedLiteral(PField),
    };
    Query q(&FConnection);
    q.setSql(lookUp.join(QLatin1Char('\n')));
    q.open();
    if (!q.isEof())
        return; // present, whatever its type: columns are never altered
    q.close();

    Query add(&FConnection);
    add.setSql(QStringLiteral("Alter Table ") + PTableName + QStringLiteral(" add ") + PField + QLatin1Char(' ') + PFieldType);
    add.execSql();
}

void TSchemaBuilder::UpdateTable(int PCodeFlag, const QString &PTableName)
{
    QString command;
    if (PCodeFlag == 1)
        command = QStringLiteral("Update QN_Atualizacoes_Tabelas  Set Data_Hora = Getdate() Where Tabela = ") +
                  quotedLiteral(PTableName);
    else if (PCodeFlag == 2)
        command = QStringLiteral("Insert Into QN_Atualizacoes_Tabelas  (Data_Hora,Tabela) Values (Getdate(),") +
                  quotedLiteral(PTableName) + QLatin1Char(')');
    else
        return; // code 0: the definition is up to date, nothing to record

    Query q(&FConnection);
    q.setSql(QStringLiteral(" SET DATEFORMAT dmy; ") + QLatin1Char('\n') + command);
    q.execSql();
}

void TSchemaBuilder::CreateIndex(const QString &PTableName, const QString &PIndexName, const QString &PColumns)
{
    // Only when missing: the same statement serves a new database and one that predates the index.
    Query q(&FConnection);
    q.setSql(QStringLiteral(" IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = ") + quotedLiteral(PIndexName) +
             QStringLiteral(" AND object_id = OBJECT_ID(") + quotedLiteral(PTableName) + QStringLiteral(")) CREATE INDEX ") +
             PIndexName + QStringLiteral(" ON ") + PTableName + QStringLiteral(" (") + PColumns + QLatin1Char(')'));
    q.execSql();
}

} // namespace vantiro::data
