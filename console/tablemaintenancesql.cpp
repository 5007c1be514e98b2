#include "console/tablemaintenancesql.h"

namespace vantiro::console {

QString referenciaTabela(const QString &base, const QString &tabela)
{
    return base + QStringLiteral("..") + tabela;
}

QString renomearTabelaSql(const QString &antigo, const QString &novo)
{
    return QStringLiteral("EXEC sp_rename '") + antigo + QStringLiteral("','") + novo + QStringLiteral("';");
}

QString copiarRegistrosSql(const QString &bancoOrigem, const QString &tabelaOrigem, const QString &bancoDestino,
                           const QString &tabelaDestino)
{
    return QStringLiteral("IF OBJECT_ID('tempdb..#TempTable') IS NOT NULL  DROP TABLE #TempTable                        "
                          "SELECT * INTO #TempTable  FROM ") +
           referenciaTabela(bancoOrigem, tabelaOrigem) + QStringLiteral("; ") + QString(21, QLatin1Char(' ')) +
           QStringLiteral(" ALTER TABLE #TempTable ") + QStringLiteral(" DROP COLUMN Ordem; ") +
           QString(20, QLatin1Char(' ')) + QStringLiteral(" Insert Into ") + referenciaTabela(bancoDestino, tabelaDestino) +
           QStringLiteral(" Select * From #TempTable ");
}

QString comandoDeleteTexto(const QString &base, const QString &tabela)
{
    return QStringLiteral("Delete From ") + referenciaTabela(base, tabela);
}

QString apagarTabelaSql(const QString &base, const QString &tabela)
{
    return QStringLiteral("Drop Table ") + referenciaTabela(base, tabela);
}

QString registrosExistentesMensagem(qint64 total)
{
    return QStringLiteral("Registros existente (") + QString::number(total) + QStringLiteral(") ") +
           QStringLiteral(" não será possível apagar a tabela!");
}

QString novaColunaSql(const QString &tabela, const QString &coluna, const QString &tipo, bool permitirNulos,
                      const QString &valorPadrao)
{
    const QString nulos = permitirNulos ? QStringLiteral("NULL") : QStringLiteral("NOT NULL");
    QString padrao;
    if (!valorPadrao.isEmpty()) {
        if (tipo.left(7).toUpper() == QLatin1String("VARCHAR"))
            padrao = QStringLiteral("DEFAULT '") + valorPadrao + QLatin1Char('\'');
        else
            padrao = QStringLiteral("DEFAULT ") + valorPadrao;
    }
    return QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" ADD ") + coluna + QLatin1Char(' ') + tipo +
           QLatin1Char(' ') + nulos + QLatin1Char(' ') + padrao;
}

QString apagarConstraintSql(const QString &tabela, const QString &constraint)
{
    return QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" DROP CONSTRAINT ") + constraint;
}

QString apagarColunaSql(const QString &tabela, const QString &coluna)
{
    return QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" DROP COLUMN ") + coluna + QLatin1Char(' ');
}

QString tabelasBaseSql()
{
    return QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME FROM INFORMATION_SCHEMA.TABLES "
                          "WHERE TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME, TABLE_SCHEMA");
}

QString tabelasEViewsSql()
{
    return QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME FROM INFORMATION_SCHEMA.TABLES "
                          "WHERE TABLE_TYPE IN ('BASE TABLE', 'VIEW') ORDER BY TABLE_NAME, TABLE_SCHEMA");
}

} // namespace vantiro::console
